#pragma once

// The ordered body lives with the utilities so that records can build theirs.
#include "core/utils/json_body.h"

#pragma once

// The ordered body lives with the utilities so that records can build theirs.
#include "base/utils/json_body.h"

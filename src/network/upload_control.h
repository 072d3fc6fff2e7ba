#pragma once

#include <chrono>

// How long an upload may go without moving a byte before it is given up. A
// zero stall limit waits for ever.
struct ChannelUploadControl {
    std::chrono::milliseconds stallLimit{0};
};

#pragma once

// What Windows itself reports about the device, read without Qt so that the
// Windows host's checks can run the same code under wine. Only built for
// Windows; elsewhere the device profile reads its own system.
#if defined(_WIN32)

#include <cstdint>
#include <string>

struct WindowsDeviceFacts {
    std::wstring computerName;
    std::int64_t logicalProcessors = 0;
    std::int64_t memoryTotalMb = 0;
    std::int64_t majorVersion = 0;
    std::int64_t minorVersion = 0;
    std::int64_t buildNumber = 0;
    std::wstring displayVersion; // "23H2"; older systems have only a release id ("2009")
    std::wstring editionId;      // "Professional"
    std::wstring productName;    // "Windows 10 Pro"
};

WindowsDeviceFacts readWindowsDeviceFacts();

#endif

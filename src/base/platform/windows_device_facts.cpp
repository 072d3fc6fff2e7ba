/*
 * Gathers device facts from Win32 calls and the registry into one struct. Each source fails on its
 * own: its field stays empty or zero and the others are still filled. The system call for the
 * version runs before the registry is asked for a build number, which serves only as a fallback.
 */
#include "base/platform/windows_device_facts.h"

#if defined(_WIN32)

#include <windows.h>

namespace {

constexpr wchar_t kCurrentVersion[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

std::wstring registryText(const wchar_t *name) {
    // Sizes are in bytes. The first call only asks for the size; if the value grows before the
    // second, that call fails and the result is empty.
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kCurrentVersion, name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
            ERROR_SUCCESS ||
        bytes < sizeof(wchar_t))
        return {};
    std::wstring text(bytes / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kCurrentVersion, name, RRF_RT_REG_SZ, nullptr, text.data(),
                     &bytes) != ERROR_SUCCESS)
        return {};
    // The count includes the terminator: "23H2" arrives as 10 bytes, so 5 characters, and the loop
    // trims it to 4.
    text.resize(bytes / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return text;
}

// The real version: GetVersionEx answers what the manifest claims.
bool realVersion(RTL_OSVERSIONINFOW *info) {
    using RtlGetVersion = LONG(WINAPI *)(RTL_OSVERSIONINFOW *);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll)
        return false;
    auto get =
        reinterpret_cast<RtlGetVersion>(reinterpret_cast<void *>(GetProcAddress(ntdll, "RtlGetVersion")));
    // The call needs the structure's size filled in beforehand, and returns 0 on success.
    info->dwOSVersionInfoSize = sizeof(*info);
    return get && get(info) == 0;
}

} // namespace

WindowsDeviceFacts readWindowsDeviceFacts() {
    WindowsDeviceFacts facts;
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // Goes in as the buffer size with the terminator, comes out as the name's length without it.
    DWORD nameLength = MAX_COMPUTERNAME_LENGTH + 1;
    if (GetComputerNameW(name, &nameLength))
        facts.computerName.assign(name, nameLength);

    SYSTEM_INFO system = {};
    GetNativeSystemInfo(&system);
    facts.logicalProcessors = system.dwNumberOfProcessors;

    MEMORYSTATUSEX memory = {};
    // GlobalMemoryStatusEx fails unless the length is set first.
    memory.dwLength = sizeof(memory);
    if (GlobalMemoryStatusEx(&memory))
        facts.memoryTotalMb = static_cast<std::int64_t>(memory.ullTotalPhys / (1024 * 1024));

    RTL_OSVERSIONINFOW version = {};
    if (realVersion(&version)) {
        facts.majorVersion = version.dwMajorVersion;
        facts.minorVersion = version.dwMinorVersion;
        facts.buildNumber = version.dwBuildNumber;
    }
    if (facts.buildNumber == 0) {
        const std::wstring build = registryText(L"CurrentBuildNumber");
        facts.buildNumber = build.empty() ? 0 : _wtoi64(build.c_str());
    }
    facts.displayVersion = registryText(L"DisplayVersion");
    if (facts.displayVersion.empty())
        facts.displayVersion = registryText(L"ReleaseId");
    facts.editionId = registryText(L"EditionID");
    facts.productName = registryText(L"ProductName");
    return facts;
}

#endif

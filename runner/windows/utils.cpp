/*
 * Gives the process a console for its output and its command line as UTF-8.
 * CommandLineArgumentsUtf8 passes each wide argument through ToUtf8, so an argument that is not
 * valid UTF-16 becomes an empty string but keeps its place in the list.
 */
#include "utils.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <io.h>
#include <iostream>

#include "ostrel_engine.h"

void AttachDebugConsole() {
    if (!::AllocConsole())
        return;
    FILE *unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) {
        _dup2(_fileno(stdout), 1);
    }
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) {
        _dup2(_fileno(stdout), 2);
    }
    std::ios::sync_with_stdio();
    ostrel_resync_output_streams();
}

std::vector<std::string> CommandLineArgumentsUtf8() {
    int count = 0;
    wchar_t **arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr)
        return {};
    std::vector<std::string> result;
    for (int i = 1; i < count; ++i)
        result.push_back(ToUtf8(arguments[i]));
    ::LocalFree(arguments);
    return result;
}

std::string ToUtf8(const wchar_t *text) {
    if (text == nullptr)
        return {};
    const int wideLength = static_cast<int>(wcslen(text));
    if (wideLength == 0)
        return {};
    // This first call only measures. The length is passed explicitly, so neither call counts or
    // writes a terminator: a text of one é measures 2 bytes, and the string is made exactly 2
    // long.
    const int length =
        ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, wideLength, nullptr, 0, nullptr, nullptr);
    if (length == 0)
        return {};
    std::string result(static_cast<size_t>(length), '\0');
    const int converted = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, wideLength,
                                                result.data(), length, nullptr, nullptr);
    if (converted == 0)
        return {};
    return result;
}

#ifndef RUNNER_UTILS_H_
#define RUNNER_UTILS_H_

#include <string>
#include <vector>

// Allocates a console and points standard output and error at it.
void AttachDebugConsole();

// The command-line arguments after the program name, as UTF-8.
std::vector<std::string> CommandLineArgumentsUtf8();

// UTF-16 to UTF-8; empty for an absent or invalid text.
std::string ToUtf8(const wchar_t *text);

#endif // RUNNER_UTILS_H_

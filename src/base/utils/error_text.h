#pragma once

#include <QString>

#include <exception>

// The message of a caught failure, for logs: what() of a standard exception
// (the service's own exceptions carry their message there too), otherwise
// "unknown error".
QString errorText(const std::exception_ptr &error);

#pragma once

#include <stdexcept>
#include <string>

// A JSON value of the wrong type in a service record. Distinct from the API
// error on purpose: callers see it unchanged.
class JsonTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

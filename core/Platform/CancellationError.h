#pragma once

#include <stdexcept>

namespace corvane {

// Thrown by a blocking operation that gave up because its caller requested a stop. It says
// nothing about the operation itself, which may well succeed when tried again.
class CancellationError : public std::runtime_error {
public:
    CancellationError()
        : std::runtime_error("cancelled")
    {
    }
};

}  // namespace corvane

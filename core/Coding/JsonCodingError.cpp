/*
 * Hands the detail to std::runtime_error for what() and keeps the reason beside it.
 */
#include "Coding/JsonCodingError.h"

#include <utility>

namespace corvane {

JsonCodingError::JsonCodingError(Reason reason, std::string detail)
    : std::runtime_error(std::move(detail))
    , reason_(reason)
{
}

}  // namespace corvane

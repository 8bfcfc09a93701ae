#include "Storage/SenderAddress.h"

#include "Platform/Unicode.h"

namespace corvane::SenderAddress {

std::string normalized(std::string_view address)
{
    const std::string trimmed = Unicode::trimmed(address);
    // Trimming made the text valid UTF-8, so lower-casing gives a value.
    return Unicode::lowercased(trimmed).value_or(trimmed);
}

}  // namespace corvane::SenderAddress

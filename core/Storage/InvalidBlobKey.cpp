#include "Storage/InvalidBlobKey.h"

namespace corvane {

namespace {

// Keeps a hostile caller from putting megabytes into an error text.
constexpr std::size_t keptKeyLength = 80;

}  // namespace

InvalidBlobKey::InvalidBlobKey(std::string_view key)
    : std::invalid_argument("not a blob key (64 lower-case hexadecimal digits expected)")
    , key_(key.substr(0, keptKeyLength))
{
}

}  // namespace corvane

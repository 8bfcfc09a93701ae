#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace corvane {

// A text handed to the blob store as a key that is not 64 lower-case hexadecimal digits.
// It is refused before any path is built from it.
class InvalidBlobKey : public std::invalid_argument {
public:
    explicit InvalidBlobKey(std::string_view key);

    // The refused text, cut to a length fit for a diagnosis.
    const std::string& key() const noexcept { return key_; }

private:
    std::string key_;
};

}  // namespace corvane

#pragma once

#include "Storage/MailStore.h"

#include <cstdint>
#include <map>
#include <string>

namespace corvane {

// Each account's one signature text (table signature): the body of the account's oldest row.
// Further rows of an account and rows without an account are never read or written here.
class SignatureStore {
public:
    explicit SignatureStore(MailStore store);

    // Empty when the account has none.
    std::string signature(std::int64_t accountId) const;
    // Every account that has a row, with the text signature() gives.
    std::map<std::int64_t, std::string> signatures() const;
    // Windows line ends become line feeds (a lone carriage return stays). The account's oldest
    // row gets the text; without one a row named "default" is added.
    void setSignature(const std::string& text, std::int64_t accountId) const;

private:
    MailStore store_;
};

}  // namespace corvane

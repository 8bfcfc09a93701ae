#include "MIME/MIME.h"

namespace corvane::MIME {

namespace {

// RFC 5322 section 3.2.3 specials; any of them in a bare display name would split or end the
// entry when it is read back.
constexpr std::string_view specials = "()<>[]:;@\\,.\"";

bool needsQuotes(std::string_view name)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    return name.find_first_of(specials) != std::string_view::npos || isBlank(name.front()) || isBlank(name.back());
}

}  // namespace

std::string formatAddressEntry(const EmailAddress& address)
{
    if (!address.name || address.name->empty()) {
        return address.address;
    }
    const std::string& name = *address.name;
    if (!needsQuotes(name)) {
        return name + " <" + address.address + ">";
    }
    return "\"" + escapedQuoted(name) + "\" <" + address.address + ">";
}

std::string formatAddressList(const std::vector<EmailAddress>& addresses)
{
    std::string text;
    for (std::size_t index = 0; index < addresses.size(); ++index) {
        if (index > 0) {
            text += ", ";
        }
        text += formatAddressEntry(addresses[index]);
    }
    return text;
}

std::string formatDisplay(const EmailAddress& address)
{
    if (!address.name || address.name->empty()) {
        return address.address;
    }
    return *address.name + " <" + address.address + ">";
}

}  // namespace corvane::MIME

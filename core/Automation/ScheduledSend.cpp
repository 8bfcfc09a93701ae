#include "Automation/ScheduledSend.h"

#include "Platform/Ascii.h"

#include <string>

namespace corvane {

namespace {

// The first labels of Microsoft's personal mail domains (outlook.com, hotmail.co.uk, live.se …).
constexpr std::array<std::string_view, 6> consumerLabels{
    "outlook", "hotmail", "live", "msn", "passport", "windowslive"};

// The last non-empty piece of the address split at its at signs, lower-cased.
std::string domainOf(std::string_view email)
{
    std::string_view domain;
    std::size_t start = 0;
    while (start <= email.size()) {
        const std::size_t at = std::min(email.find('@', start), email.size());
        if (at > start) {
            domain = email.substr(start, at - start);
        }
        start = at + 1;
    }
    return Ascii::lowercased(domain);
}

}  // namespace

ScheduledSend::Mode ScheduledSend::mode(AccountKind kind, std::string_view email)
{
    if (kind != AccountKind::graph) {
        return Mode::local;
    }
    const std::string domain = domainOf(email);
    for (const std::string_view label : consumerLabels) {
        if (domain.size() > label.size() && domain.starts_with(label) && domain[label.size()] == '.') {
            return Mode::local;
        }
    }
    return Mode::provider;
}

}  // namespace corvane

#pragma once

#include <optional>
#include <string>

namespace corvane {

// Whether remote content of one message may load.
struct ImagePermission {
    // Remote images of the message may load.
    bool allowed = false;
    // The allowance is a stored rule for the sender's address or domain, not a choice for this
    // message alone.
    bool bySender = false;
    // The domain ("example.com", lower case) when the rule that allows the message covers the
    // sender's whole domain; the banner names it, so the user sees how far the rule reaches.
    std::optional<std::string> domain;

    friend bool operator==(const ImagePermission&, const ImagePermission&) = default;
};

// How far an allowance of remote content reaches: the sender's address, or every address of its
// domain.
enum class RemoteContentScope { address, domain };

}  // namespace corvane

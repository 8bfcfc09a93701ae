#pragma once

#include "CoreModel/EnumRawValues.h"
#include "Providers/IMAP/KnownProvider.h"
#include "Providers/IMAP/ServerEndpoint.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace corvane {

// Server settings that discovery found for an address, for the setup form to prefill.
struct DiscoveredSettings {
    // The step that produced the settings.
    enum class Source {
        builtIn,
        autoconfig,
        ispdb,
        srv,
        guess,
    };

    ServerEndpoint imap;
    ServerEndpoint smtp;
    std::string username;
    Source source = Source::builtIn;
    // Set only by the built-in table and by the MX hints.
    std::optional<KnownProvider> provider;
    // A host that lies outside the address's domain, or that only DNS records (SRV, MX) or a probe
    // pointed at, may be an attacker's: the user confirms it before the password is first sent
    // there (RFC 6186 section 6). Hosts of the built-in table, and hosts within the domain named by
    // the domain's own autoconfig document or the ISP database entry for the domain, need none.
    bool imapNeedsConfirmation = false;
    bool smtpNeedsConfirmation = false;

    friend bool operator==(const DiscoveredSettings&, const DiscoveredSettings&) = default;
};

template <>
struct EnumRawValues<DiscoveredSettings::Source> {
    static constexpr std::string_view typeName = "DiscoveredSettings.Source";
    static constexpr std::array<std::pair<DiscoveredSettings::Source, std::string_view>, 5> cases{{
        {DiscoveredSettings::Source::builtIn, "builtIn"},
        {DiscoveredSettings::Source::autoconfig, "autoconfig"},
        {DiscoveredSettings::Source::ispdb, "ispdb"},
        {DiscoveredSettings::Source::srv, "srv"},
        {DiscoveredSettings::Source::guess, "guess"},
    }};
};

}  // namespace corvane

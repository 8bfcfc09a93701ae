#pragma once

#include "CoreModel/EnumRawValues.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

// The consumer mail providers whose settings are built in.
enum class KnownProvider {
    icloud,
    gmail,
    microsoft,
};

template <>
struct EnumRawValues<KnownProvider> {
    static constexpr std::string_view typeName = "KnownProvider";
    static constexpr std::array<std::pair<KnownProvider, std::string_view>, 3> cases{{
        {KnownProvider::icloud, "icloud"},
        {KnownProvider::gmail, "gmail"},
        {KnownProvider::microsoft, "microsoft"},
    }};
};

// The server hosts server discovery offers for a known provider. The same table tells the rest of
// the program a provider's servers apart from others (Gmail's submission server files sent mail
// itself).
struct KnownProviderHosts {
    std::string_view imap;
    std::string_view smtp;
};

constexpr KnownProviderHosts knownProviderHosts(KnownProvider provider) noexcept
{
    switch (provider) {
    case KnownProvider::icloud:
        return {"imap.mail.me.com", "smtp.mail.me.com"};
    case KnownProvider::gmail:
        return {"imap.gmail.com", "smtp.gmail.com"};
    case KnownProvider::microsoft:
        return {"outlook.office365.com", "smtp.office365.com"};
    }
    return {};
}

}  // namespace corvane

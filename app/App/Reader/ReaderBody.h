#pragma once

#include "Privacy/SanitizedHTML.h"

#include <optional>
#include <utility>
#include <variant>

namespace corvane {

// What the reader shows of a message: its sanitised HTML, or its plain text for a reason. The
// plain case carries no text; the reader reads the plain body itself.
class ReaderBody {
public:
    enum class PlainReason {
        noHTML,      // no stored HTML, unreadable HTML, or the database is not open
        userChoice,  // the user asked for plain text
        unsafe,      // the sanitiser refused the HTML (too large, too deep, unparsable)
    };

    static ReaderBody html(SanitizedHTML sanitized) { return ReaderBody(std::move(sanitized)); }
    static ReaderBody plain(PlainReason reason) { return ReaderBody(reason); }

    // Nothing for a plain body.
    const SanitizedHTML* sanitized() const noexcept { return std::get_if<SanitizedHTML>(&content_); }
    // Nothing for an HTML body.
    std::optional<PlainReason> plainReason() const noexcept
    {
        const auto* reason = std::get_if<PlainReason>(&content_);
        return reason ? std::optional(*reason) : std::nullopt;
    }

    friend bool operator==(const ReaderBody&, const ReaderBody&) = default;

private:
    explicit ReaderBody(std::variant<SanitizedHTML, PlainReason> content)
        : content_(std::move(content))
    {
    }

    std::variant<SanitizedHTML, PlainReason> content_;
};

}  // namespace corvane

#pragma once

#include <stdexcept>

namespace corvane {

// A draft operation that cannot go ahead. It carries no user text: the compose window maps the
// case to its own message.
class DraftError : public std::runtime_error {
public:
    enum class Case {
        // No such draft, no id, or (when sending) a send of it is already queued.
        notFound,
        // Sending with To, Cc and Bcc all empty.
        noRecipients,
    };

    static DraftError notFound();
    static DraftError noRecipients();

    Case kind() const noexcept { return kind_; }

    friend bool operator==(const DraftError& lhs, const DraftError& rhs) noexcept { return lhs.kind_ == rhs.kind_; }

private:
    explicit DraftError(Case kind);

    Case kind_;
};

}  // namespace corvane

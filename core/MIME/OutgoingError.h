#pragma once

#include <stdexcept>
#include <string>

namespace corvane::MIME {

// An outgoing message that cannot be built. The queue copies description() into a failed
// send's error code, so its text is a stored form.
class OutgoingError : public std::runtime_error {
public:
    enum class Case { attachmentMissing, invalidAddress, internationalAddress };

    // An attachment with neither bytes nor a readable file; the name as the record holds it.
    static OutgoingError attachmentMissing(std::string filename);
    // A stored address that is no single address: written into a header or an envelope it
    // would add a recipient, start a line of its own or pass the line limit.
    static OutgoingError invalidAddress(std::string address);
    // An address whose local part is not ASCII. It needs SMTPUTF8 end to end, which none of
    // our sending paths can promise, so it is refused instead of sent raw.
    static OutgoingError internationalAddress(std::string address);

    Case kind() const noexcept { return kind_; }
    // The attachment's file name, or the address.
    const std::string& filename() const noexcept { return subject_; }
    const std::string& address() const noexcept { return subject_; }
    // attachmentMissing("report.pdf"), internationalAddress("jörg@example.com"); control
    // characters of the subject show as "?".
    std::string description() const;

    friend bool operator==(const OutgoingError& lhs, const OutgoingError& rhs) noexcept
    {
        return lhs.kind_ == rhs.kind_ && lhs.subject_ == rhs.subject_;
    }

private:
    OutgoingError(Case kind, std::string subject);

    Case kind_;
    std::string subject_;
};

}  // namespace corvane::MIME

#pragma once

#include <stdexcept>
#include <string>

namespace corvane::MIME {

// An outgoing message that cannot be built. The queue copies description() into a failed
// send's error code, so its text is a stored form.
class OutgoingError : public std::runtime_error {
public:
    enum class Case { attachmentMissing };

    // An attachment with neither bytes nor a readable file; the name as the record holds it.
    static OutgoingError attachmentMissing(std::string filename);

    Case kind() const noexcept { return kind_; }
    const std::string& filename() const noexcept { return filename_; }
    // attachmentMissing("report.pdf")
    std::string description() const;

    friend bool operator==(const OutgoingError& lhs, const OutgoingError& rhs) noexcept
    {
        return lhs.kind_ == rhs.kind_ && lhs.filename_ == rhs.filename_;
    }

private:
    OutgoingError(Case kind, std::string filename);

    Case kind_;
    std::string filename_;
};

}  // namespace corvane::MIME

/*
 * Pairs a failure kind with its subject in an exception. The factories go through the private
 * constructor, and describe() supplies both the what() text and description(), so the two agree.
 */
#include "MIME/OutgoingError.h"

#include "Platform/Ascii.h"

#include <algorithm>
#include <utility>

namespace corvane::MIME {

namespace {

// These names become part of the stored text, so renaming one changes the stored form.
const char* caseName(OutgoingError::Case kind)
{
    switch (kind) {
    case OutgoingError::Case::attachmentMissing:
        return "attachmentMissing";
    case OutgoingError::Case::invalidAddress:
        return "invalidAddress";
    case OutgoingError::Case::internationalAddress:
        return "internationalAddress";
    }
    return "";
}

std::string describe(OutgoingError::Case kind, const std::string& subject)
{
    // The text lands in logs and stored error codes; a line break there would start a new line.
    std::string shown = subject;
    // Only the copy is altered; subject_ keeps the original characters for address(), filename()
    // and the comparison.
    std::replace_if(shown.begin(), shown.end(), Ascii::isControl, '?');
    return std::string(caseName(kind)) + "(\"" + shown + "\")";
}

}  // namespace

// The base is initialised first, so describe() reads subject before the move empties it.
OutgoingError::OutgoingError(Case kind, std::string subject)
    : std::runtime_error(describe(kind, subject))
    , kind_(kind)
    , subject_(std::move(subject))
{
}

OutgoingError OutgoingError::attachmentMissing(std::string filename)
{
    return OutgoingError(Case::attachmentMissing, std::move(filename));
}

OutgoingError OutgoingError::invalidAddress(std::string address)
{
    return OutgoingError(Case::invalidAddress, std::move(address));
}

OutgoingError OutgoingError::internationalAddress(std::string address)
{
    return OutgoingError(Case::internationalAddress, std::move(address));
}

std::string OutgoingError::description() const
{
    return describe(kind_, subject_);
}

}  // namespace corvane::MIME

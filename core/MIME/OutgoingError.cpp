#include "MIME/OutgoingError.h"

#include <utility>

namespace corvane::MIME {

namespace {

std::string describe(OutgoingError::Case kind, const std::string& filename)
{
    switch (kind) {
    case OutgoingError::Case::attachmentMissing:
        return "attachmentMissing(\"" + filename + "\")";
    }
    return {};
}

}  // namespace

OutgoingError::OutgoingError(Case kind, std::string filename)
    : std::runtime_error(describe(kind, filename))
    , kind_(kind)
    , filename_(std::move(filename))
{
}

OutgoingError OutgoingError::attachmentMissing(std::string filename)
{
    return OutgoingError(Case::attachmentMissing, std::move(filename));
}

std::string OutgoingError::description() const
{
    return describe(kind_, filename_);
}

}  // namespace corvane::MIME

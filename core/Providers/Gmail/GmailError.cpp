/*
 * Builds the Gmail error values and their text. The named factories are the way to make one, since
 * the constructor is private, and only server() fills in a status and a reason. Both what() and
 * description() come from the same helper, so they differ only in the "GmailError." prefix.
 */
#include "Providers/Gmail/GmailError.h"

#include "Providers/TextualForm.h"

namespace corvane {

namespace {

// These spellings end up in the stored description(), so changing one changes what earlier stored
// values are compared with.
const char* caseName(GmailError::Case kind)
{
    switch (kind) {
    case GmailError::Case::server:
        return "server";
    case GmailError::Case::unauthorized:
        return "unauthorized";
    case GmailError::Case::historyExpired:
        return "historyExpired";
    case GmailError::Case::notFound:
        return "notFound";
    case GmailError::Case::rateLimited:
        return "rateLimited";
    case GmailError::Case::invalidResponse:
        return "invalidResponse";
    }
    // Reached only by a value outside the enumeration. Without a default label, compilers can warn
    // when a new case is not handled above.
    return "unknown";
}

std::string describe(GmailError::Case kind, std::optional<int> status, const std::optional<std::string>& reason)
{
    std::string text = caseName(kind);
    if (kind == GmailError::Case::server) {
        text += "(status: " + std::to_string(status.value_or(0)) + ", reason: " + TextualForm::optionalQuoted(reason)
            + ")";
    }
    return text;
}

}  // namespace

// The base class is initialized first, so describe() reads `reason` before it is moved into
// reason_.
GmailError::GmailError(Case kind, std::optional<int> status, std::optional<std::string> reason)
    : std::runtime_error("GmailError." + describe(kind, status, reason))
    , kind_(kind)
    , status_(status)
    , reason_(std::move(reason))
{
}

GmailError GmailError::server(int status, std::optional<std::string> reason)
{
    return {Case::server, status, std::move(reason)};
}

GmailError GmailError::unauthorized()
{
    return {Case::unauthorized, std::nullopt, std::nullopt};
}

GmailError GmailError::historyExpired()
{
    return {Case::historyExpired, std::nullopt, std::nullopt};
}

GmailError GmailError::notFound()
{
    return {Case::notFound, std::nullopt, std::nullopt};
}

GmailError GmailError::rateLimited()
{
    return {Case::rateLimited, std::nullopt, std::nullopt};
}

GmailError GmailError::invalidResponse()
{
    return {Case::invalidResponse, std::nullopt, std::nullopt};
}

std::string GmailError::description() const
{
    return describe(kind_, status_, reason_);
}

}  // namespace corvane

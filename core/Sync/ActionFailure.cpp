/*
 * Turns a captured exception into three answers: how the failed action is to be treated, a short
 * text code for the error, and whether local storage caused it. Each entry point handles a null
 * pointer first, then rethrows the exception and lets the catch clauses choose by type; classify
 * hands errors that carry a kind or code to a helper that maps it. The functions share no state
 * and need no order of calls, but a new error type may need a clause in more than one of them.
 */
#include "Sync/ActionFailure.h"

#include "Auth/OAuthError.h"
#include "Compose/DraftError.h"
#include "Database/DatabaseError.h"
#include "MIME/OutgoingError.h"
#include "Platform/CancellationError.h"
#include "Platform/Demangle.h"
#include "Platform/TextSegments.h"
#include "Platform/URLError.h"
#include "Providers/Gmail/GmailError.h"
#include "Providers/Graph/GraphError.h"
#include "Providers/MailServerError.h"
#include "Senders/SenderPolicy.h"

#include <typeinfo>

namespace corvane {

namespace {

using Kind = ActionFailure::Kind;

// Stands in for the name of an error whose type cannot be learnt.
constexpr const char* unnamedError = "Error";

// Only 408 and the 5xx statuses may go away by themselves.
Kind byStatus(int status)
{
    // A 503 gives transient and a 404 permanent; a caller that passes 0 for a missing status gets
    // permanent.
    return status == 408 || status >= 500 ? Kind::transient : Kind::permanent;
}

Kind classifyURLError(const URLError& error)
{
    switch (error.code()) {
    case URLError::Code::userAuthenticationRequired:
        return Kind::authentication;
    case URLError::Code::badURL:
    case URLError::Code::unsupportedURL:
        return Kind::permanent;
    // The default takes in every other code, so one added to URLError later becomes transient with
    // no compiler warning here.
    default:
        return Kind::transient;
    }
}

Kind classifyMailServerError(const MailServerError& error)
{
    switch (error.kind()) {
    case MailServerError::Case::certificate:
    case MailServerError::Case::certificateName:
    case MailServerError::Case::unreachable:
    case MailServerError::Case::tlsNotOffered:
    case MailServerError::Case::other:
    // The engine drops the connection on any failure; the next attempt reconnects.
    case MailServerError::Case::protocolError:
        return Kind::transient;
    case MailServerError::Case::rejected:
        return Kind::permanent;
    case MailServerError::Case::mailboxMissing:
        return Kind::gone;
    case MailServerError::Case::wrongPassword:
        return Kind::authentication;
    }
    // Every listed case returns, so only a value outside them gets here. With no default in the
    // switch, the compiler can warn when a new case is left out.
    return Kind::transient;
}

// Full and damaged databases are transient too: the user can free space or restore a backup,
// and giving actions up meanwhile would lose them. The drain stops on them without counting
// the attempt.
Kind classifyDatabaseError(const DatabaseError& error)
{
    switch (error.kind()) {
    case DatabaseError::Kind::constraint:
        return Kind::permanent;
    case DatabaseError::Kind::busy:
    case DatabaseError::Kind::full:
    case DatabaseError::Kind::corrupt:
    case DatabaseError::Kind::other:
        return Kind::transient;
    }
    return Kind::transient;
}

Kind classifyGmailError(const GmailError& error)
{
    switch (error.kind()) {
    case GmailError::Case::server:
        return byStatus(error.status().value_or(0));
    case GmailError::Case::unauthorized:
        return Kind::authentication;
    case GmailError::Case::historyExpired:
    case GmailError::Case::rateLimited:
    case GmailError::Case::invalidResponse:
        return Kind::transient;
    case GmailError::Case::notFound:
        return Kind::gone;
    }
    return Kind::transient;
}

Kind classifyGraphError(const GraphError& error)
{
    switch (error.kind()) {
    case GraphError::Case::forbidden:
        // Unlike unauthorized, which asks for authentication, a refused permission is permanent.
        return Kind::permanent;
    case GraphError::Case::server:
        return byStatus(error.status().value_or(0));
    case GraphError::Case::unauthorized:
    case GraphError::Case::adminConsentRequired:
        return Kind::authentication;
    case GraphError::Case::deltaExpired:
    case GraphError::Case::rateLimited:
    case GraphError::Case::invalidResponse:
        return Kind::transient;
    case GraphError::Case::notFound:
        return Kind::gone;
    }
    return Kind::transient;
}

// No OAuth error is permanent: those that need the user or an administrator give authentication,
// the rest transient, with cancelled treated as classify treats CancellationError.
Kind classifyOAuthError(const OAuthError& error)
{
    switch (error.kind()) {
    case OAuthError::Case::revoked:
    case OAuthError::Case::missingRefreshToken:
    case OAuthError::Case::insufficientScope:
    case OAuthError::Case::adminConsentRequired:
        return Kind::authentication;
    case OAuthError::Case::authorizationFailed:
    case OAuthError::Case::server:
    case OAuthError::Case::network:
    case OAuthError::Case::cancelled:
    case OAuthError::Case::stateMismatch:
        return Kind::transient;
    }
    return Kind::transient;
}

// The first `count` user-perceived characters, so a cut never splits a character.
std::string prefix(std::string_view text, std::size_t count)
{
    std::string result;
    std::size_t taken = 0;
    for (const std::string_view character : TextSegments::graphemes(text)) {
        // The count is compared before it is raised: with a count of 2, the characters seen at 0
        // and 1 are appended and the third ends the loop. Shorter text comes back whole, and the
        // result can hold more bytes than the count.
        if (taken++ == count) {
            break;
        }
        result += character;
    }
    return result;
}

}  // namespace

ActionFailure::Kind ActionFailure::classify(std::exception_ptr error) noexcept
{
    if (!error) {
        return Kind::transient;
    }
    try {
        // The first matching clause wins, so a type derived from another one listed must stand
        // before its base. The helpers run inside the handlers, where the last catch no longer
        // covers them; an exception from one would end the program through noexcept.
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return Kind::transient;
    } catch (const URLError& failure) {
        return classifyURLError(failure);
    } catch (const MailServerError& failure) {
        return classifyMailServerError(failure);
    } catch (const GmailError& failure) {
        return classifyGmailError(failure);
    } catch (const GraphError& failure) {
        return classifyGraphError(failure);
    } catch (const SenderPolicy::SenderError&) {
        return Kind::permanent;
    } catch (const MIME::OutgoingError&) {
        return Kind::permanent;
    } catch (const DraftError&) {
        return Kind::permanent;
    } catch (const OAuthError& failure) {
        return classifyOAuthError(failure);
    } catch (const DatabaseError& failure) {
        return classifyDatabaseError(failure);
    } catch (...) {
        // Only inspected: anything unrecognised may succeed later.
        return Kind::transient;
    }
}

// Types without a clause of their own here, such as OAuthError and DatabaseError, fall to the last
// two clauses and are named by type.
std::string ActionFailure::code(std::exception_ptr error)
{
    if (!error) {
        return unnamedError;
    }
    try {
        std::rethrow_exception(error);
    } catch (const MailServerError& failure) {
        return "imap." + std::string(failure.logCode());
    } catch (const GmailError& failure) {
        // The limit covers the description alone, so the code can reach 46 characters with its
        // lead.
        return "gmail." + prefix(failure.description(), 40);
    } catch (const GraphError& failure) {
        return "graph." + prefix(failure.description(), 40);
    } catch (const URLError& failure) {
        // The enumerator's number becomes part of the code, so renumbering URLError::Code changes
        // the codes given for the same failures.
        return "network." + std::to_string(static_cast<int>(failure.code()));
    } catch (const SenderPolicy::SenderError&) {
        return "sender.notAnIdentityOfAccount";
    } catch (const MIME::OutgoingError& failure) {
        // Here the limit includes the lead of 9 characters, which leaves 51 for the description.
        return prefix("outgoing." + failure.description(), 60);
    } catch (const std::exception& failure) {
        // This clause must follow the specific ones, or it would take those that derive from
        // std::exception. Through the reference, typeid gives the thrown type, not the base.
        return bareTypeName(typeid(failure)).value_or(std::string(unnamedError));
    } catch (...) {
        // Only inspected, for its type's name.
        const std::type_info* type = currentExceptionType();
        return type ? bareTypeName(*type).value_or(std::string(unnamedError)) : std::string(unnamedError);
    }
}

bool ActionFailure::isLocalStorageFailure(std::exception_ptr error) noexcept
{
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const DatabaseError& failure) {
        // Both kinds are transient in classify, so this is what tells them from a busy database,
        // which gives false.
        return failure.kind() == DatabaseError::Kind::full || failure.kind() == DatabaseError::Kind::corrupt;
    } catch (...) {
        // Only inspected: everything else is no storage failure.
        return false;
    }
}

}  // namespace corvane

/*
 * Turns a caught exception into a short log code by rethrowing it and letting the first matching
 * catch clause choose the form: Gmail, OAuth, Graph and mail server errors give their own text,
 * anything else its type's name.
 */
#include "Sync/ErrorCode.h"

#include "Auth/OAuthError.h"
#include "Platform/Demangle.h"
#include "Providers/Gmail/GmailError.h"
#include "Providers/Graph/GraphError.h"
#include "Providers/MailServerError.h"

#include <string_view>
#include <typeinfo>

namespace corvane {

namespace {

constexpr const char* unknownError = "okänt fel";

std::string typeName(const std::type_info& type)
{
    return bareTypeName(type).value_or(type.name());
}

}  // namespace

std::string errorCode(std::exception_ptr error)
{
    if (!error) {
        return unknownError;
    }
    try {
        std::rethrow_exception(error);
    } catch (const GmailError& gmail) {
        return gmail.description();
    } catch (const OAuthError& oauth) {
        // what() is "OAuthError.case(values)"; the case and its values are the code.
        std::string text = oauth.what();
        constexpr std::string_view prefix = "OAuthError.";
        if (text.starts_with(prefix)) {
            // For example "OAuthError.denied(x)" becomes "denied(x)"; a text without the prefix is
            // kept whole.
            text.erase(0, prefix.size());
        }
        return text;
    } catch (const GraphError& graph) {
        return graph.description();
    } catch (const MailServerError& server) {
        return std::string(server.logCode());
    } catch (const std::exception& other) {
        // typeid looks through the reference, so a derived error gives its own type's name and not
        // std::exception.
        return typeName(typeid(other));
    } catch (...) {
        // Only inspected, for its type's name.
        const std::type_info* type = currentExceptionType();
        return type ? typeName(*type) : unknownError;
    }
}

}  // namespace corvane

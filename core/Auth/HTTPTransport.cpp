/*
 * Wraps a URLSession as a send function whose failures arrive as OAuthError, with the URLError
 * code kept as decimal text for failedWith to compare.
 */
#include "Auth/HTTPTransport.h"

#include "Auth/OAuthError.h"
#include "Platform/URLError.h"

#include <string>

namespace corvane {

HTTPTransport HTTPTransport::over(std::shared_ptr<const URLSession> session)
{
    return HTTPTransport{[session = std::move(session)](const URLRequest& request, std::stop_token stop) {
        try {
            return session->perform(request, std::move(stop));
        } catch (const URLError& error) {
            throw OAuthError::network(std::to_string(static_cast<int>(error.code())));
        } catch (const std::bad_alloc&) {
            // bad_alloc is itself a std::exception, so it must be caught before the general
            // handler to pass through unchanged.
            throw;
        } catch (const std::exception&) {
            throw OAuthError::network("unknown");
        }
    }};
}

bool HTTPTransport::failedWith(const OAuthError& error, URLError::Code code)
{
    return error.kind() == OAuthError::Case::network && error.code() == std::to_string(static_cast<int>(code));
}

const HTTPTransport& HTTPTransport::shared()
{
    // Initialised once, even when several threads make the first call together.
    static const HTTPTransport transport = over(std::make_shared<const URLSession>());
    return transport;
}

}  // namespace corvane

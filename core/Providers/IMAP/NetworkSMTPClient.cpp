/*
 * Submits mail over SMTP or checks a login, with a fresh connection for each call and nothing kept
 * between calls. A send first passes the sender and then the recipients through the envelope
 * check, and contacts the server only when all pass. The connection object does the protocol work
 * and ends the session when it goes out of scope.
 */
#include "Providers/IMAP/NetworkSMTPClient.h"

#include "Providers/MailServerError.h"

#include <algorithm>
#include <utility>

namespace corvane {

namespace {

// RFC 5321 section 4.5.3.1.3: a path is at most 256 bytes with its angle brackets.
constexpr std::size_t maximumAddressLength = 254;

}  // namespace

NetworkSMTPClient::NetworkSMTPClient(ServerEndpoint endpoint, Options options)
    : endpoint_(std::move(endpoint))
    , options_(std::move(options))
{
}

bool NetworkSMTPClient::isValidEnvelopeAddress(std::string_view address) noexcept
{
    if (address.empty() || address.size() > maximumAddressLength) {
        return false;
    }
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
    // fall under the 0x20 test.
    return std::none_of(address.begin(), address.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f || c == '<' || c == '>';
    });
}

void NetworkSMTPClient::verify(const MailCredentials& credentials, std::stop_token stop) const
{
    // The destructor says QUIT; a failure there is not the login's.
    SMTPConnection::open(endpoint_, options_, credentials, stop);
}

void NetworkSMTPClient::send(const Bytes& raw, const std::string& from, const std::vector<std::string>& to,
    const MailCredentials& credentials, std::stop_token stop)
{
    if (!isValidEnvelopeAddress(from)) {
        throw MailServerError::rejected("invalid sender address");
    }
    if (to.empty()) {
        throw MailServerError::rejected("no recipients");
    }
    // One bad address refuses the whole message, so no recipient gets it alone.
    if (!std::all_of(
            to.begin(), to.end(), [](const std::string& address) { return isValidEnvelopeAddress(address); })) {
        throw MailServerError::rejected("invalid recipient address");
    }
    const auto connection = SMTPConnection::open(endpoint_, options_, credentials, stop);
    connection->submit(raw, from, to);
}

}  // namespace corvane

/*
 * Drives one SMTP session from connect to QUIT, sharing the protocol between libetpan and its own
 * code: EHLO, reply parsing for it and the upload of the content are done here, the other commands
 * by the library. Opening goes through greeting, EHLO, TLS where needed and login, and only then
 * hands out a connection that can submit. Each phase starts by resetting the deadline, the byte
 * count and the last reply code. Failures meet in one place, which reads that shared state to
 * decide what to throw, so a phase must be started before its I/O.
 */
#include "Providers/IMAP/SMTPConnection.h"

#include "Platform/Ascii.h"
#include "Platform/CancellationError.h"
#include "Platform/MailStreamDriver.h"
#include "Providers/IMAP/StreamFailure.h"
#include "Providers/MailServerError.h"

#include <libetpan/libetpan.h>

#include <algorithm>
#include <array>
#include <utility>

namespace corvane {

namespace {

using Failure = MailServerFailure;

// Replies are short; EHLO's is the longest. A server that sends more in one phase is not an SMTP server.
constexpr std::size_t maximumReplyBytes = 64 * 1024;
constexpr std::size_t smtpStreamBufferSize = 64 * 1024;
// The content goes out in chunks of this size; each one written is progress that keeps the upload alive.
constexpr std::size_t uploadChunkSize = 64 * 1024;
// Our identity in EHLO: the local host's address literal, which tells the server nothing about us.
constexpr std::string_view ehloCommand = "EHLO [127.0.0.1]\r\n";
// Closing happens in the destructor, so this bounds how long a silent server can hold up the
// caller after the real work is over.
constexpr auto quitLimit = std::chrono::seconds(5);
// Over TLS only, so the simplest mechanisms are enough; in order of preference.
constexpr std::array<const char*, 2> usableMechanisms{"PLAIN", "LOGIN"};

// Indexed by the libetpan error number, so the order must follow the library's enum; an entry out
// of place would mislabel the errors after it.
constexpr std::array<const char*, 29> smtpCodeNames{"MAILSMTP_NO_ERROR", "MAILSMTP_ERROR_UNEXPECTED_CODE",
    "MAILSMTP_ERROR_SERVICE_NOT_AVAILABLE", "MAILSMTP_ERROR_STREAM", "MAILSMTP_ERROR_HOSTNAME",
    "MAILSMTP_ERROR_NOT_IMPLEMENTED", "MAILSMTP_ERROR_ACTION_NOT_TAKEN", "MAILSMTP_ERROR_EXCEED_STORAGE_ALLOCATION",
    "MAILSMTP_ERROR_IN_PROCESSING", "MAILSMTP_ERROR_INSUFFICIENT_SYSTEM_STORAGE", "MAILSMTP_ERROR_MAILBOX_UNAVAILABLE",
    "MAILSMTP_ERROR_MAILBOX_NAME_NOT_ALLOWED", "MAILSMTP_ERROR_BAD_SEQUENCE_OF_COMMAND",
    "MAILSMTP_ERROR_USER_NOT_LOCAL", "MAILSMTP_ERROR_TRANSACTION_FAILED", "MAILSMTP_ERROR_MEMORY",
    "MAILSMTP_ERROR_AUTH_NOT_SUPPORTED", "MAILSMTP_ERROR_AUTH_LOGIN", "MAILSMTP_ERROR_AUTH_REQUIRED",
    "MAILSMTP_ERROR_AUTH_TOO_WEAK", "MAILSMTP_ERROR_AUTH_TRANSITION_NEEDED", "MAILSMTP_ERROR_AUTH_TEMPORARY_FAILTURE",
    "MAILSMTP_ERROR_AUTH_ENCRYPTION_REQUIRED", "MAILSMTP_ERROR_STARTTLS_TEMPORARY_FAILURE",
    "MAILSMTP_ERROR_STARTTLS_NOT_SUPPORTED", "MAILSMTP_ERROR_CONNECTION_REFUSED",
    "MAILSMTP_ERROR_AUTH_AUTHENTICATION_FAILED", "MAILSMTP_ERROR_SSL", "MAILSMTP_ERROR_CLIENTID_NOT_SUPPORTED"};

// Numbers outside the table still get a distinct name: 40 becomes "MAILSMTP_ERROR_40".
std::string smtpCodeName(int code)
{
    if (code >= 0 && static_cast<std::size_t>(code) < smtpCodeNames.size()) {
        return smtpCodeNames[static_cast<std::size_t>(code)];
    }
    return "MAILSMTP_ERROR_" + std::to_string(code);
}

using Ascii::isDigit;

void freeSession(mailsmtp* session)
{
    mailsmtp_free(session);
}

}  // namespace

SMTPConnection::SMTPConnection(ServerEndpoint endpoint, Options options)
    : endpoint_(std::move(endpoint))
    , options_(std::move(options))
    , session_(nullptr, &freeSession)
{
}

SMTPConnection::~SMTPConnection()
{
    // Runs while the members still exist, so a stop request can interrupt even the wait for the
    // answer to QUIT.
    quit();
}

std::unique_ptr<SMTPConnection> SMTPConnection::open(
    const ServerEndpoint& endpoint, const Options& options, const MailCredentials& credentials, std::stop_token stop)
{
    std::unique_ptr<SMTPConnection> connection(new SMTPConnection(endpoint, options));
    const Limits& limits = options.limits;
    // The longest phase bounds every single wait; each phase sets its own deadline within it.
    const auto longest = std::max({limits.greeting, limits.ehlo, limits.startTLS, limits.login, limits.mailFrom,
        limits.rcptTo, limits.data, limits.contentUpload, limits.finalReply});
    try {
        // TLS, also implicit TLS, starts below, under the greeting's deadline.
        connection->stream_ = TLSStream::open(TLSStream::Options{.host = endpoint.host,
                                                  .port = endpoint.port,
                                                  .implicitTLS = false,
                                                  .trustRootFile = options.trustRootFile,
                                                  .inactivityTimeout = longest},
            stop);
    } catch (const StreamError& error) {
        if (error.kind() == StreamError::Kind::cancelled) {
            throw CancellationError();
        }
        // There is no stream to ask yet, so the failure is built from the exception here instead
        // of in fail().
        const Failure failure{
            .transport = transportOf(error.kind()), .certificate = certificateOf(error), .description = error.what(),
            .errorName = "StreamError"};
        throw classifySMTPFailure(SMTPPhase::greeting, failure, endpoint.host);
    }
    // The raw pointer stays valid because the object lives on the heap and cannot be copied;
    // returning the unique_ptr does not move it. If the stop was already requested, the callback
    // runs right here in its constructor, so stream_ has to be set before this.
    SMTPConnection* self = connection.get();
    connection->onStop_ = std::make_unique<std::stop_callback<std::function<void()>>>(
        stop, std::function<void()>([self] { self->cancel(); }));
    // The count covers a whole phase and not one line, so endless short reply lines are cut off
    // too. Exactly 65536 bytes still pass; one more makes the inspector return false.
    connection->stream_->setInspector([self](std::string_view bytes) {
        self->phaseBytes_ += bytes.size();
        return self->phaseBytes_ <= maximumReplyBytes;
    });

    connection->session_.reset(mailsmtp_new(0, nullptr));
    if (!connection->session_) {
        throw MailServerError::other("mailsmtp_new");
    }
    connection->begin(limits.greeting);
    if (endpoint.security == ServerSecurity::tls) {
        try {
            // The handshake and the greeting read by mailsmtp_connect share one deadline, since
            // begin() is not called between them. The caught exception is dropped because fail()
            // takes the cause from the stream's last error and certificate verdict.
            connection->stream_->startTLS();
        } catch (const StreamError&) {
            connection->fail(SMTPPhase::greeting, MAILSMTP_ERROR_SSL);
        }
    }
    mailstream* libraryStream = makeMailStream(connection->stream_, smtpStreamBufferSize);
    if (!libraryStream) {
        throw MailServerError::other("mailstream_new");
    }
    // On failure the library closes the stream itself and forgets it.
    const int greeted = mailsmtp_connect(connection->session_.get(), libraryStream);
    if (greeted != MAILSMTP_NO_ERROR) {
        connection->fail(SMTPPhase::greeting, greeted);
    }
    connection->ehlo();
    if (endpoint.security == ServerSecurity::starttls) {
        connection->startTLS();
    }
    // Last gate before the credentials: it looks at the stream itself and not at the endpoint's
    // setting, so a security value that neither branch above handled cannot reach the login in
    // plain text.
    if (!connection->stream_->isTLS()) {
        throw MailServerError::tlsNotOffered(endpoint.host);
    }
    connection->logIn(credentials);
    return connection;
}

// Must come before the first I/O of a phase. It wipes what fail() looks at, so that a failure is
// explained by this phase alone.
void SMTPConnection::begin(std::chrono::milliseconds limit)
{
    phaseBytes_ = 0;
    replyUnparsable_ = false;
    stream_->clearLastError();
    stream_->setDeadline(std::chrono::steady_clock::now() + limit);
    // A 250 left from MAIL FROM would otherwise pass for the server's answer to a RCPT TO that got
    // none.
    if (session_) {
        session_->response_code = 0;
    }
}

// The call runs synchronously under a single deadline, so lambdas may capture the caller's locals
// by reference.
void SMTPConnection::run(SMTPPhase phase, std::chrono::milliseconds limit, const std::function<int(mailsmtp*)>& call)
{
    begin(limit);
    const int code = call(session_.get());
    if (code != MAILSMTP_NO_ERROR) {
        fail(phase, code);
    }
}

// A short write counts as failure just like an error return. Success may only mean that the bytes
// are in the stream's buffer, so callers flush before they wait for a reply.
bool SMTPConnection::writeAll(std::string_view bytes)
{
    return mailstream_write(session_->stream, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// Collects lines until one has a space, or nothing, after its code. "250-SIZE 1000" and then "250
// HELP" give code 250 and the lines "SIZE 1000" and "HELP". The texts are copied because the
// library's line buffer is reused for the next line.
bool SMTPConnection::readReply(std::vector<std::string>& lines)
{
    lines.clear();
    int code = 0;
    while (true) {
        const char* line = mailstream_read_line_remove_eol(session_->stream, session_->line_buffer);
        // replyUnparsable_ stays false here: no line arrived, so the cause is looked for in the
        // stream and not in the reply's form.
        if (!line) {
            return false;
        }
        const std::string_view text(line);
        const bool wellFormed = text.size() >= 3 && isDigit(text[0]) && isDigit(text[1]) && isDigit(text[2])
            && (text.size() == 3 || text[3] == ' ' || text[3] == '-');
        const int lineCode = wellFormed ? (text[0] - '0') * 100 + (text[1] - '0') * 10 + (text[2] - '0') : 0;
        // All lines of a reply must carry the same code; "250-a" followed by "550 b" is refused,
        // since neither code could be relied on.
        if (!wellFormed || (code != 0 && lineCode != code)) {
            replyUnparsable_ = true;
            return false;
        }
        code = lineCode;
        lines.emplace_back(text.size() > 4 ? text.substr(4) : std::string_view());
        if (text.size() == 3 || text[3] == ' ') {
            session_->response_code = code;
            return true;
        }
    }
}

void SMTPConnection::ehlo()
{
    begin(options_.limits.ehlo);
    if (!writeAll(ehloCommand) || mailstream_flush(session_->stream) != 0) {
        fail(SMTPPhase::ehlo, MAILSMTP_ERROR_STREAM);
    }
    std::vector<std::string> lines;
    // Both cases pass the same library code; fail() tells them apart by the stream error, the
    // unparsable flag and the reply code.
    if (!readReply(lines) || session_->response_code != 250) {
        fail(SMTPPhase::ehlo, MAILSMTP_ERROR_UNEXPECTED_CODE);
    }
    // What was offered before TLS does not count after it (RFC 3207 section 4.2).
    offersStartTLS_ = false;
    authMechanisms_.clear();
    for (std::size_t index = 1; index < lines.size(); ++index) {
        const std::string line = Ascii::uppercased(lines[index]);
        if (line == "STARTTLS") {
            offersStartTLS_ = true;
        } else if (line.starts_with("AUTH ") || line.starts_with("AUTH=")) {
            // Both prefixes are five characters long. For "AUTH PLAIN LOGIN" the first pass takes
            // 5 to 10, "PLAIN", and the second 11 to 16, "LOGIN"; position 17 then ends the loop.
            // Doubled spaces give empty pieces, which are skipped.
            std::size_t position = 5;
            while (position < line.size()) {
                const std::size_t end = std::min(line.find(' ', position), line.size());
                if (end > position) {
                    authMechanisms_.push_back(line.substr(position, end - position));
                }
                position = end + 1;
            }
        }
    }
    // libetpan's STARTTLS checks the flag its own EHLO would have set.
    session_->esmtp = MAILSMTP_ESMTP | (offersStartTLS_ ? MAILSMTP_ESMTP_STARTTLS : 0);
}

void SMTPConnection::startTLS()
{
    if (!offersStartTLS_) {
        // Never go on in plain text: the credentials would follow.
        const Failure failure{.startTLSMissing = true,
            .description = "STARTTLS not offered",
            .errorName = "MAILSMTP_ERROR_STARTTLS_NOT_SUPPORTED"};
        throw classifySMTPFailure(SMTPPhase::startTLS, failure, endpoint_.host);
    }
    begin(options_.limits.startTLS);
    const int code = mailesmtp_starttls(session_.get());
    // Bytes that came after the server's go-ahead were sent in plain text, so anyone on the path may
    // have put them there (CVE-2011-0411); they must not be read as answers under TLS. libetpan
    // refuses them itself (CVE-2020-15953) but names it as if STARTTLS had been refused.
    const bool goAhead = code == MAILSMTP_NO_ERROR || session_->response_code == 220;
    // Two signs of early plain text: the server said 220 but the library still reported an error,
    // or bytes are already waiting in the read buffer before the handshake. With sound_ false the
    // destructor closes without QUIT, so those bytes are not read as its answer.
    if (goAhead && (code != MAILSMTP_NO_ERROR || session_->stream->read_buffer_len > 0)) {
        sound_ = false;
        throw MailServerError::protocolError("STARTTLS");
    }
    if (code != MAILSMTP_NO_ERROR) {
        fail(SMTPPhase::startTLS, code);
    }
    try {
        stream_->startTLS();
    } catch (const StreamError&) {
        fail(SMTPPhase::startTLS, MAILSMTP_ERROR_SSL);
    }
    // The first answer came in plain text, so the offers, the AUTH mechanisms included, are asked
    // for again under TLS.
    ehlo();
}

void SMTPConnection::logIn(const MailCredentials& credentials)
{
    // The outer search walks our own list, so our order decides: a server offering "LOGIN PLAIN"
    // gets PLAIN. The exact comparison works because ehlo() stored the names in upper case.
    const auto mechanism = std::find_if(usableMechanisms.begin(), usableMechanisms.end(), [&](const char* name) {
        return std::find(authMechanisms_.begin(), authMechanisms_.end(), name) != authMechanisms_.end();
    });
    if (mechanism == usableMechanisms.end()) {
        throw MailServerError::other("no usable AUTH mechanism");
    }
    run(SMTPPhase::login, options_.limits.login, [&](mailsmtp* session) {
        return mailesmtp_auth_sasl(session, *mechanism, endpoint_.host.c_str(), nullptr, nullptr,
            credentials.username.c_str(), credentials.username.c_str(), credentials.password.c_str(), nullptr);
    });
}

// All or nothing: the first refused recipient throws before DATA, so the message goes to none of
// them. The connection must have come from open(), which has logged in.
void SMTPConnection::submit(const Bytes& raw, const std::string& from, const std::vector<std::string>& to)
{
    const Limits& limits = options_.limits;
    run(SMTPPhase::mailFrom, limits.mailFrom, [&](mailsmtp* session) { return mailsmtp_mail(session, from.c_str()); });
    for (const std::string& recipient : to) {
        run(SMTPPhase::rcptTo, limits.rcptTo,
            [&](mailsmtp* session) { return mailsmtp_rcpt(session, recipient.c_str()); });
    }
    run(SMTPPhase::data, limits.data, [](mailsmtp* session) { return mailsmtp_data(session); });
    sendContent(raw);
}

void SMTPConnection::sendContent(const Bytes& raw)
{
    // libetpan's own sender adds an empty line to a message that ends with one, and its one time
    // limit would cover both the upload and the long wait after it; so the content goes out here.
    const std::string content = encodeContent(asStringView(raw));
    begin(options_.limits.contentUpload);
    // Content of 150000 bytes goes out as 65536, 65536 and 18928; substr shortens the last chunk
    // by itself.
    for (std::size_t offset = 0; offset < content.size(); offset += uploadChunkSize) {
        if (!writeAll(std::string_view(content).substr(offset, uploadChunkSize))) {
            fail(SMTPPhase::content, MAILSMTP_ERROR_STREAM);
        }
        // Renewed after every chunk, so the limit applies to one chunk and not to the whole
        // upload. The last renewal also covers the flush below.
        stream_->setDeadline(std::chrono::steady_clock::now() + options_.limits.contentUpload);
    }
    if (mailstream_flush(session_->stream) != 0) {
        fail(SMTPPhase::content, MAILSMTP_ERROR_STREAM);
    }
    // A new phase with its own, by default longer, limit: the server may take its time to accept
    // the message after the final dot.
    begin(options_.limits.finalReply);
    std::vector<std::string> lines;
    if (!readReply(lines) || session_->response_code != 250) {
        fail(SMTPPhase::content, MAILSMTP_ERROR_UNEXPECTED_CODE);
    }
}

// Works on bytes and tracks only whether the next one starts a line. "a\n.b" becomes
// "a\r\n..b\r\n.\r\n", and empty input gives just ".\r\n".
std::string SMTPConnection::encodeContent(std::string_view raw)
{
    std::string content;
    // The 5 bytes are the closing CRLF and ".\r\n"; the 64th part is room for added CRs and dots.
    // Needing more only costs a reallocation.
    content.reserve(raw.size() + raw.size() / 64 + 5);
    bool lineStart = true;
    for (std::size_t index = 0; index < raw.size(); ++index) {
        const char c = raw[index];
        if (c == '\r' || c == '\n') {
            content += "\r\n";
            // Takes CRLF as one line end; without the skip its LF would add an empty line.
            if (c == '\r' && index + 1 < raw.size() && raw[index + 1] == '\n') {
                ++index;
            }
            lineStart = true;
            continue;
        }
        if (lineStart && c == '.') {
            content += '.';
        }
        content += c;
        lineStart = false;
    }
    // True only if the last line was left open; otherwise the final dot already stands at a line
    // start.
    if (!lineStart) {
        content += "\r\n";
    }
    content += ".\r\n";
    return content;
}

// The order of the checks is the order of trust in the evidence: cancellation first, then the
// stream's own error, then an unreadable reply, then the reply code, and the library's code last.
// A refused recipient with reply 550 thus gets responseCode "550" and the number appended to its
// description.
void SMTPConnection::fail(SMTPPhase phase, int libraryCode)
{
    if (stream_ && stream_->isCancelled()) {
        throw CancellationError();
    }
    Failure failure;
    failure.errorName = smtpCodeName(libraryCode);
    failure.description = failure.errorName;
    if (stream_) {
        failure.certificate = certificateOf(stream_->verdict());
    }
    const std::optional<StreamError> streamError = stream_ ? stream_->lastError() : std::nullopt;
    const int replyCode = session_ ? session_->response_code : 0;
    if (streamError && streamError->kind() == StreamError::Kind::inputRejected) {
        failure.reply = Failure::Reply::protocolError;
        failure.description = streamError->what();
    } else if (streamError) {
        failure.transport = transportOf(streamError->kind());
        failure.description = streamError->what();
    } else if (replyUnparsable_) {
        failure.reply = Failure::Reply::protocolError;
    } else if (replyCode > 0) {
        failure.reply = smtpReplyKind(replyCode);
        failure.responseCode = std::to_string(replyCode);
        failure.description += " " + std::to_string(replyCode);
    } else if (libraryCode == MAILSMTP_ERROR_STREAM) {
        // The library read something it could not take for a reply, or nothing at all.
        failure.reply = Failure::Reply::protocolError;
    }
    // A clear refusal such as 550 leaves the session in step with the server, so QUIT is still
    // sent; after these two kinds the next bytes read could belong to anything.
    if (failure.transport != Failure::Transport::none || failure.reply == Failure::Reply::protocolError) {
        sound_ = false;
    }
    throw classifySMTPFailure(phase, failure, endpoint_.host);
}

void SMTPConnection::cancel() noexcept
{
    if (stream_) {
        stream_->cancel();
    }
}

// The early return covers a connection that never got a library stream, or whose stream the
// library already closed after a failed connect.
void SMTPConnection::quit() noexcept
{
    if (!session_ || !session_->stream) {
        return;
    }
    if (sound_ && !stream_->isCancelled()) {
        begin(quitLimit);
        // Sends QUIT, reads the answer and closes, whatever the answer.
        mailsmtp_quit(session_.get());
    }
    // Reached with a stream when QUIT was skipped. The pointer is cleared so that freeing the
    // session later does not touch a closed stream.
    if (session_->stream) {
        mailstream_close(session_->stream);
        session_->stream = nullptr;
    }
}

}  // namespace corvane

/*
 * Opens a TLS-protected, logged-in libetpan session and runs library calls on it under a deadline.
 * Each call made through run() first passes beginCommand(), which resets the clock, the byte count
 * and the stream's last error; while bytes arrive, the inspector set in open() checks them and
 * moves the deadline. A failing code goes to raise(), which combines what the stream, the response
 * watch and the session recorded into one exception. The order in open() matters: stream,
 * inspector, session, greeting, STARTTLS if needed, the TLS check, and only then the login.
 */
#include "Providers/IMAP/IMAPConnection.h"

#include "Platform/CancellationError.h"
#include "Platform/MailStreamDriver.h"
#include "Providers/IMAP/StreamFailure.h"
#include "Providers/MailServerError.h"

#include <libetpan/libetpan.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace corvane {

namespace {

using Failure = MailServerFailure;

// Large enough for typical responses; the library grows its own buffers beyond it.
constexpr std::size_t imapStreamBufferSize = 1 << 20;
// A command may take its time limit plus one second for each this many bytes received, so a
// large transfer runs on while a server that trickles a never-ending response is cut off.
constexpr std::uint64_t minimumBytesPerSecond = 8 * 1024;

// Indexed by the numeric libetpan code, so the order must follow the library's enum exactly: index
// 4 is MAILIMAP_ERROR_STREAM. An entry inserted or dropped in the middle would misname every code
// after it.
constexpr std::array<const char*, 47> imapCodeNames{"MAILIMAP_NO_ERROR", "MAILIMAP_NO_ERROR_AUTHENTICATED",
    "MAILIMAP_NO_ERROR_NON_AUTHENTICATED", "MAILIMAP_ERROR_BAD_STATE", "MAILIMAP_ERROR_STREAM", "MAILIMAP_ERROR_PARSE",
    "MAILIMAP_ERROR_CONNECTION_REFUSED", "MAILIMAP_ERROR_MEMORY", "MAILIMAP_ERROR_FATAL", "MAILIMAP_ERROR_PROTOCOL",
    "MAILIMAP_ERROR_DONT_ACCEPT_CONNECTION", "MAILIMAP_ERROR_APPEND", "MAILIMAP_ERROR_NOOP", "MAILIMAP_ERROR_LOGOUT",
    "MAILIMAP_ERROR_CAPABILITY", "MAILIMAP_ERROR_CHECK", "MAILIMAP_ERROR_CLOSE", "MAILIMAP_ERROR_EXPUNGE",
    "MAILIMAP_ERROR_COPY", "MAILIMAP_ERROR_UID_COPY", "MAILIMAP_ERROR_MOVE", "MAILIMAP_ERROR_UID_MOVE",
    "MAILIMAP_ERROR_CREATE", "MAILIMAP_ERROR_DELETE", "MAILIMAP_ERROR_EXAMINE", "MAILIMAP_ERROR_FETCH",
    "MAILIMAP_ERROR_UID_FETCH", "MAILIMAP_ERROR_LIST", "MAILIMAP_ERROR_LOGIN", "MAILIMAP_ERROR_LSUB",
    "MAILIMAP_ERROR_RENAME", "MAILIMAP_ERROR_SEARCH", "MAILIMAP_ERROR_UID_SEARCH", "MAILIMAP_ERROR_SELECT",
    "MAILIMAP_ERROR_STATUS", "MAILIMAP_ERROR_STORE", "MAILIMAP_ERROR_UID_STORE", "MAILIMAP_ERROR_SUBSCRIBE",
    "MAILIMAP_ERROR_UNSUBSCRIBE", "MAILIMAP_ERROR_STARTTLS", "MAILIMAP_ERROR_INVAL", "MAILIMAP_ERROR_EXTENSION",
    "MAILIMAP_ERROR_SASL", "MAILIMAP_ERROR_SSL", "MAILIMAP_ERROR_NEEDS_MORE_DATA", "MAILIMAP_ERROR_CUSTOM_COMMAND",
    "MAILIMAP_ERROR_CLIENTID"};

std::string imapCodeName(int code)
{
    // Negative codes and codes past the table fall through to a numbered name, so 47 becomes
    // MAILIMAP_ERROR_47.
    if (code >= 0 && static_cast<std::size_t>(code) < imapCodeNames.size()) {
        return imapCodeNames[static_cast<std::size_t>(code)];
    }
    return "MAILIMAP_ERROR_" + std::to_string(code);
}

Failure::Step failureStep(IMAPConnection::Step step)
{
    switch (step) {
    case IMAPConnection::Step::connect:
        return Failure::Step::connect;
    case IMAPConnection::Step::startTLS:
        return Failure::Step::startTLS;
    case IMAPConnection::Step::login:
        return Failure::Step::login;
    case IMAPConnection::Step::command:
        return Failure::Step::command;
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new step is not mapped.
    return Failure::Step::command;
}

bool isSuccess(int code)
{
    // The last two codes are how mailimap_connect reports the greeting: already authenticated, or
    // not yet. Testing for MAILIMAP_NO_ERROR alone would treat a normal connect as a failure.
    return code == MAILIMAP_NO_ERROR || code == MAILIMAP_NO_ERROR_AUTHENTICATED
        || code == MAILIMAP_NO_ERROR_NON_AUTHENTICATED;
}

void freeSession(mailimap* session)
{
    mailimap_free(session);
}

}  // namespace

// The watch takes its limits from options_, not from the parameter, which has been moved from by
// then. This relies on options_ being declared before watch_ in the class. The session stays null
// until open() fills it.
IMAPConnection::IMAPConnection(ServerEndpoint endpoint, Options options)
    : endpoint_(std::move(endpoint))
    , options_(std::move(options))
    , watch_(std::make_unique<IMAPResponseWatch>(options_.limits))
    , session_(nullptr, &freeSession)
{
}

// Members go in reverse order of declaration, so the library session is freed while the watch and
// the stream it may still use exist. Keep session_ declared after both.
IMAPConnection::~IMAPConnection() = default;

std::unique_ptr<IMAPConnection> IMAPConnection::open(
    const ServerEndpoint& endpoint, const Options& options, const MailCredentials& credentials, std::stop_token stop)
{
    std::unique_ptr<IMAPConnection> connection(new IMAPConnection(endpoint, options));
    // Any security setting other than tls takes the STARTTLS path below; there is no plaintext
    // mode.
    const bool implicitTLS = endpoint.security == ServerSecurity::tls;
    try {
        connection->stream_ = TLSStream::open(TLSStream::Options{.host = endpoint.host,
                                                  .port = endpoint.port,
                                                  .implicitTLS = implicitTLS,
                                                  .trustRootFile = options.trustRootFile,
                                                  .inactivityTimeout = options.commandTimeout},
            stop);
    } catch (const StreamError& error) {
        // A cancelled connect is reported as a cancellation, not as a server failure, so callers
        // can tell the two apart. There is no library session yet, so the failure is filled in
        // here and not by failure().
        if (error.kind() == StreamError::Kind::cancelled) {
            throw CancellationError();
        }
        Failure failure{.step = Failure::Step::connect,
            .transport = transportOf(error.kind()),
            .certificate = certificateOf(error),
            .description = error.what(),
            .errorName = "StreamError"};
        throw MailServerError::classify(failure, endpoint.host);
    }
    // From here on a stop request interrupts whatever the connection waits for.
    std::stop_callback onStop(stop, [raw = connection.get()] { raw->cancel(); });
    // Plain pointers, because a shared pointer to the stream held by the stream's own inspector
    // would keep it alive for ever. The connection owns all three objects and stays at the same
    // address when its unique_ptr is returned.
    IMAPResponseWatch* watch = connection->watch_.get();
    TLSStream* stream = connection->stream_.get();
    IMAPConnection* self = connection.get();
    stream->setInspector([watch, stream, self](std::string_view bytes) {
        if (!watch->accept(bytes)) {
            return false;
        }
        // Whole seconds earned by the bytes received since the command began. With a 30 s budget,
        // 1 MiB gives 1048576 / 8192 = 128 s, so the deadline is 158 s after the start; fewer than
        // 8192 bytes add nothing. It counts from the start, not from now, so trickled bytes cannot
        // renew it.
        const auto allowance = std::chrono::seconds(watch->bytesSinceCommand() / minimumBytesPerSecond);
        stream->setDeadline(self->commandStart_ + self->commandBudget_ + allowance);
        return true;
    });

    connection->session_.reset(mailimap_new(0, nullptr));
    if (!connection->session_) {
        throw MailServerError::other("mailimap_new");
    }
    mailstream* libraryStream = makeMailStream(connection->stream_, imapStreamBufferSize);
    if (!libraryStream) {
        throw MailServerError::other("mailstream_new");
    }
    // Reads the server greeting. The stream was created outside the session, so ownership has to
    // be settled inside this call, before run() throws on a failing code.
    connection->run(
        [libraryStream](mailimap* session) {
            const int code = mailimap_connect(session, libraryStream);
            // On failure the library lets go of the stream and leaves closing it to the caller.
            if (!isSuccess(code) && session->imap_stream == nullptr) {
                mailstream_close(libraryStream);
            }
            return code;
        },
        Step::connect);

    if (!implicitTLS) {
        // Costs no round trip when the greeting already carried the capabilities.
        connection->refreshCapabilities();
        if (!connection->hasCapability("STARTTLS")) {
            Failure failure{.step = Failure::Step::startTLS,
                .startTLSMissing = true,
                .description = "STARTTLS not offered",
                .errorName = "MAILIMAP_ERROR_STARTTLS"};
            throw MailServerError::classify(failure, endpoint.host);
        }
        // The server must accept STARTTLS in plaintext before the handshake starts on the same
        // stream; swapping the two steps would send TLS bytes to a server still expecting
        // commands.
        connection->run([](mailimap* session) { return mailimap_starttls(session); }, Step::startTLS);
        try {
            connection->stream_->startTLS();
        } catch (const StreamError&) {
            // The caught error is dropped because raise() reads the stream's last error and
            // certificate verdict itself, and turns a cancelled handshake into a
            // CancellationError. The SSL code serves as the error name.
            connection->raise(Step::startTLS, MAILIMAP_ERROR_SSL);
        }
        // Capabilities seen before TLS are not to be trusted (RFC 3501 section 6.2.1).
        if (connection->session_->imap_connection_info) {
            mailimap_capability_data_free(connection->session_->imap_connection_info->imap_capability);
            // Clearing the pointer is as necessary as freeing the data: refreshCapabilities()
            // returns early on a non-null pointer, and hasCapability() would walk freed memory.
            connection->session_->imap_connection_info->imap_capability = nullptr;
        }
    }
    // Last gate before the password is sent, tested on the stream itself and therefore independent
    // of which branch ran above.
    if (!connection->stream_->isTLS()) {
        throw MailServerError::tlsNotOffered(endpoint.host);
    }
    connection->run(
        [&credentials](mailimap* session) {
            return mailimap_login(session, credentials.username.c_str(), credentials.password.c_str());
        },
        Step::login);
    // Needed after STARTTLS above all, since the earlier list was discarded; hasCapability()
    // answers false while no list is held.
    connection->refreshCapabilities();
    return connection;
}

void IMAPConnection::beginCommand(std::optional<std::chrono::milliseconds> budget)
{
    // Start and budget are set before any byte of the new command arrives, because the inspector
    // computes each later deadline from them.
    commandStart_ = std::chrono::steady_clock::now();
    commandBudget_ = budget.value_or(options_.commandTimeout);
    watch_->beginCommand();
    if (stream_) {
        // Without this, failure() could blame an error left by an earlier command for the failure
        // of this one.
        stream_->clearLastError();
        stream_->setDeadline(commandStart_ + commandBudget_);
    }
}

void IMAPConnection::run(
    const std::function<int(mailimap*)>& call, Step step, std::optional<std::chrono::milliseconds> budget)
{
    // The step does not affect how the call runs; it only labels the failure. The call's code must
    // be a libetpan code, since both isSuccess() and the error name depend on it.
    beginCommand(budget);
    const int code = call(session_.get());
    if (!isSuccess(code)) {
        raise(step, code);
    }
}

// Goes from the most specific evidence to the least: the stream's own error, then the library's
// code, then the server's tagged reply. A NO to the login, for example, yields step login, reply
// refused and the response code the watch saw.
MailServerFailure IMAPConnection::failure(Step step, int code) const
{
    Failure failure;
    failure.step = failureStep(step);
    failure.errorName = imapCodeName(code);
    failure.description = failure.errorName;
    if (stream_) {
        failure.certificate = certificateOf(stream_->verdict());
    }
    const std::optional<StreamError> streamError = stream_ ? stream_->lastError() : std::nullopt;
    // Tested before the other stream errors and the library's code: input refused by our own
    // checks is the server breaking the protocol, and must not be reported as a lost connection.
    if (streamError && streamError->kind() == StreamError::Kind::inputRejected) {
        failure.reply = Failure::Reply::protocolError;
        failure.description = streamError->what();
        return failure;
    }
    if (streamError) {
        failure.transport = transportOf(streamError->kind());
        failure.description = streamError->what();
        return failure;
    }
    if (code == MAILIMAP_ERROR_STREAM || code == MAILIMAP_ERROR_FATAL) {
        // The peer closed the connection, or said BYE and will.
        failure.transport = Failure::Transport::connectionLost;
        return failure;
    }
    if (code == MAILIMAP_ERROR_PARSE) {
        failure.reply = Failure::Reply::protocolError;
        return failure;
    }
    switch (watch_->lastTaggedStatus()) {
    case IMAPResponseWatch::Status::no:
        failure.reply = Failure::Reply::refused;
        failure.responseCode = watch_->lastResponseCode();
        break;
    case IMAPResponseWatch::Status::bad:
        failure.reply = Failure::Reply::protocolError;
        failure.responseCode = watch_->lastResponseCode();
        break;
    // Neither status explains the failure, so reply and transport keep their defaults and the
    // description has to carry the information.
    case IMAPResponseWatch::Status::ok:
    case IMAPResponseWatch::Status::none:
        break;
    }
    // The server's own words, for the last-resort match; never a credential of ours.
    if (session_ && session_->imap_response) {
        failure.description += std::string(" ") + session_->imap_response;
    }
    return failure;
}

void IMAPConnection::raise(Step step, int code) const
{
    // Must come first: cancelling also makes the pending call fail, and that failure would
    // otherwise be reported as a connection error.
    if (stream_ && stream_->isCancelled()) {
        throw CancellationError();
    }
    throw MailServerError::classify(failure(step, code), endpoint_.host);
}

// False means either not offered or not known, so call refreshCapabilities() first when the
// difference matters. The comparison ignores case.
bool IMAPConnection::hasCapability(std::string_view name) const
{
    if (!session_ || !session_->imap_connection_info || !session_->imap_connection_info->imap_capability) {
        return false;
    }
    clist* list = session_->imap_connection_info->imap_capability->cap_list;
    for (clistiter* cell = clist_begin(list); cell; cell = clist_next(cell)) {
        const auto* capability = static_cast<struct mailimap_capability*>(clist_content(cell));
        // Only plain names are compared; libetpan stores AUTH= mechanisms under another type, so
        // they are not found here. The name is copied into a string because strcasecmp needs a
        // terminating null, which a string_view does not promise.
        if (capability->cap_type == MAILIMAP_CAPABILITY_NAME && capability->cap_data.cap_name
            && strcasecmp(capability->cap_data.cap_name, std::string(name).c_str()) == 0) {
            return true;
        }
    }
    return false;
}

void IMAPConnection::refreshCapabilities()
{
    // A list already held is taken as current, so whoever makes it outdated has to clear it, as
    // open() does after STARTTLS.
    if (session_->imap_connection_info && session_->imap_connection_info->imap_capability) {
        return;
    }
    mailimap_capability_data* capabilities = nullptr;
    run([&capabilities](mailimap* session) { return mailimap_capability(session, &capabilities); });
    // The library keeps its own copy in the connection info.
    if (capabilities
        && (!session_->imap_connection_info || capabilities != session_->imap_connection_info->imap_capability)) {
        // If both pointers were the same object, freeing it would leave the session with a
        // dangling list.
        mailimap_capability_data_free(capabilities);
    }
}

void IMAPConnection::cancel() noexcept
{
    // Touches only the stream, never the library session, which another thread may be using in the
    // middle of a call.
    if (stream_) {
        stream_->cancel();
    }
}

void IMAPConnection::logout() noexcept
{
    // A cancelled stream, or a session that has lost its stream, cannot carry a LOGOUT, so nothing
    // is sent.
    if (!session_ || !stream_ || stream_->isCancelled() || !session_->imap_stream) {
        return;
    }
    // Bypasses run(), which would throw on failure. The result is ignored, and the short budget
    // keeps an unresponsive server from holding up the close for a full command timeout.
    beginCommand(std::chrono::seconds(5));
    mailimap_logout(session_.get());
}

}  // namespace corvane

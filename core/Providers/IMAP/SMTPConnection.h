#pragma once

#include "CoreModel/Bytes.h"
#include "Platform/TLSStream.h"
#include "Providers/IMAP/MailCredentials.h"
#include "Providers/IMAP/SMTPFailure.h"
#include "Providers/IMAP/ServerEndpoint.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

struct mailsmtp;

namespace corvane {

// One logged-in libetpan SMTP session over our TLSStream, for one submission or one login check.
// Owns the session and the stream; runs each phase under its time limit and turns its failure into
// a MailServerError (or CancellationError when it was cancelled). Used by one thread; cancel()
// from any thread.
class SMTPConnection {
public:
    // How long each phase may wait for the server, from the phase's start to its answer.
    struct Limits {
        // Includes the TLS handshake of an implicit-TLS endpoint.
        std::chrono::milliseconds greeting = std::chrono::seconds(300);
        std::chrono::milliseconds ehlo = std::chrono::seconds(300);
        // The answer to STARTTLS and the handshake after it.
        std::chrono::milliseconds startTLS = std::chrono::seconds(120);
        std::chrono::milliseconds login = std::chrono::seconds(300);
        std::chrono::milliseconds mailFrom = std::chrono::seconds(300);
        // For each recipient.
        std::chrono::milliseconds rcptTo = std::chrono::seconds(300);
        std::chrono::milliseconds data = std::chrono::seconds(120);
        // Without progress, so a large message on a slow line is not cut off.
        std::chrono::milliseconds contentUpload = std::chrono::seconds(180);
        // The server's answer after the final dot.
        std::chrono::milliseconds finalReply = std::chrono::seconds(600);
    };

    struct Options {
        // For tests only: trust this PEM file's roots in place of the system store.
        std::optional<std::filesystem::path> trustRootFile;
        Limits limits;
    };

    // Connects (implicit TLS, or STARTTLS after EHLO as the endpoint says), reads the greeting and
    // logs in. The credentials never go over a connection that is not TLS.
    static std::unique_ptr<SMTPConnection> open(const ServerEndpoint& endpoint, const Options& options,
        const MailCredentials& credentials, std::stop_token stop);

    // QUIT when the session is still sound, then close.
    ~SMTPConnection();
    SMTPConnection(const SMTPConnection&) = delete;
    SMTPConnection& operator=(const SMTPConnection&) = delete;

    // MAIL FROM, one RCPT TO per recipient in order, DATA and the content. The addresses must have
    // been checked: they go into the commands as they are.
    void submit(const Bytes& raw, const std::string& from, const std::vector<std::string>& to);

    // Interrupts a waiting phase at once; the connection is unusable afterwards. Any thread.
    void cancel() noexcept;

    // The message as it goes out after DATA: every line ended with CRLF (a lone CR or LF counts as a
    // line end, so no bare one can smuggle an end of data), a leading dot doubled, and the final
    // ".\r\n". A message that ends with a line break gains no empty line.
    static std::string encodeContent(std::string_view raw);

private:
    SMTPConnection(ServerEndpoint endpoint, Options options);

    void begin(std::chrono::milliseconds limit);
    // Runs one library call that returns a libetpan code; throws the classified failure.
    void run(SMTPPhase phase, std::chrono::milliseconds limit, const std::function<int(mailsmtp*)>& call);
    void ehlo();
    void startTLS();
    void logIn(const MailCredentials& credentials);
    void sendContent(const Bytes& raw);
    // Reads one reply, perhaps of several lines, into session->response_code; false when the
    // stream failed or the reply did not parse.
    bool readReply(std::vector<std::string>& lines);
    bool writeAll(std::string_view bytes);
    [[noreturn]] void fail(SMTPPhase phase, int libraryCode);
    void quit() noexcept;

    ServerEndpoint endpoint_;
    Options options_;
    std::shared_ptr<TLSStream> stream_;
    std::unique_ptr<mailsmtp, void (*)(mailsmtp*)> session_;
    // What the last EHLO answer offered.
    bool offersStartTLS_ = false;
    std::vector<std::string> authMechanisms_;
    // Bytes the server sent in the current phase, to cut off one that never stops talking.
    std::size_t phaseBytes_ = 0;
    bool replyUnparsable_ = false;
    // False once a transport failure or an unreadable reply leaves the session in doubt.
    bool sound_ = true;
    // A stop request interrupts whatever the connection waits for; last, so it goes first.
    std::unique_ptr<std::stop_callback<std::function<void()>>> onStop_;
};

}  // namespace corvane

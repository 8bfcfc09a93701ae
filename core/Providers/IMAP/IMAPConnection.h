#pragma once

#include "Platform/TLSStream.h"
#include "Providers/IMAP/IMAPResponseWatch.h"
#include "Providers/IMAP/MailCredentials.h"
#include "Providers/MailServerFailure.h"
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

struct mailimap;

namespace corvane {

// One logged-in libetpan session over our TLSStream. Owns the session and the stream; runs each
// library call under a time limit and turns its failure into a MailServerError (or a
// CancellationError when it was cancelled). Used by one thread at a time; cancel() from any thread.
class IMAPConnection {
public:
    struct Options {
        std::optional<std::filesystem::path> trustRootFile;
        // Without progress, and the base of a command's whole time; at least 20 s outside tests.
        std::chrono::milliseconds commandTimeout = std::chrono::seconds(30);
        IMAPResponseWatch::Limits limits;
    };

    enum class Step { connect, startTLS, login, command };

    // Connects (TLS or STARTTLS as the endpoint says), reads the greeting and logs in. Never
    // sends the credentials over a connection that is not TLS.
    static std::unique_ptr<IMAPConnection> open(const ServerEndpoint& endpoint, const Options& options,
        const MailCredentials& credentials, std::stop_token stop);

    ~IMAPConnection();
    IMAPConnection(const IMAPConnection&) = delete;
    IMAPConnection& operator=(const IMAPConnection&) = delete;

    // Runs one library call that returns a libetpan code; throws the classified failure.
    // `budget` replaces the command time limit (IDLE's DONE gets its own).
    void run(const std::function<int(mailimap*)>& call, Step step = Step::command,
        std::optional<std::chrono::milliseconds> budget = std::nullopt);

    // Borrowed; valid while this connection lives.
    mailimap* session() const noexcept { return session_.get(); }
    TLSStream& stream() const noexcept { return *stream_; }
    IMAPResponseWatch& watch() noexcept { return *watch_; }
    const ServerEndpoint& endpoint() const noexcept { return endpoint_; }

    bool hasCapability(std::string_view name) const;
    // Sends CAPABILITY when the server has not told its capabilities since the last change.
    void refreshCapabilities();

    // Interrupts a waiting call at once; the connection is unusable afterwards. Any thread.
    void cancel() noexcept;
    // LOGOUT when the connection is still sound, then close; never fails.
    void logout() noexcept;

    // For the library's own failures that are not a command's: the facts known from the stream.
    MailServerFailure failure(Step step, int code) const;

private:
    IMAPConnection(ServerEndpoint endpoint, Options options);
    void beginCommand(std::optional<std::chrono::milliseconds> budget);
    [[noreturn]] void raise(Step step, int code) const;

    ServerEndpoint endpoint_;
    Options options_;
    std::shared_ptr<TLSStream> stream_;
    std::unique_ptr<IMAPResponseWatch> watch_;
    std::unique_ptr<mailimap, void (*)(mailimap*)> session_;
    std::chrono::steady_clock::time_point commandStart_;
    std::chrono::milliseconds commandBudget_{};
};

}  // namespace corvane

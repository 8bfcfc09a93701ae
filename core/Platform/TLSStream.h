#pragma once

#include "Platform/WakeEvent.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

struct ssl_st;
struct ssl_ctx_st;

namespace corvane {

// Why a stream operation failed, in terms a protocol adapter can classify without reading text.
class StreamError : public std::runtime_error {
public:
    enum class Kind {
        refused,
        timedOut,
        noRoute,
        networkDown,
        nameResolution,
        connectionLost,
        // The TLS handshake failed; certificateRejected() tells whether over the certificate.
        tlsHandshake,
        // cancel() was called or the caller's stop token fired.
        cancelled,
        // The input inspector refused what the peer sent.
        inputRejected,
    };

    // `certificateForOtherName`: rejected although the chain is trusted, because the certificate
    // is made out for another host name than the one asked for.
    StreamError(Kind kind, std::string detail, bool certificateRejected = false, bool certificateForOtherName = false);

    Kind kind() const noexcept { return kind_; }
    bool certificateRejected() const noexcept { return certificateRejected_; }
    bool certificateForOtherName() const noexcept { return certificateForOtherName_; }

private:
    Kind kind_;
    bool certificateRejected_;
    bool certificateForOtherName_;
};

// One TCP connection to a mail server, in plain text until startTLS() or TLS from the first byte.
// TLS is OpenSSL's: TLS 1.2 or later, SNI for host names, and the full chain and the host name
// (or IP address) verified against the system trust store; verification cannot be turned off.
//
// Every wait polls the socket together with an eventfd, so cancel() (from any thread) wakes a
// blocked read or write at once. Waits end after `inactivityTimeout` without progress, and at the
// deadline set by the current command.
//
// Reads and writes run on one thread at a time (the connection's owner); cancel(), the verdict
// and the last error may be read from any thread.
class TLSStream {
public:
    struct Options {
        std::string host;
        std::uint16_t port = 0;
        bool implicitTLS = true;
        // For tests only: trust this PEM file's certificates in place of the system store.
        std::optional<std::filesystem::path> trustRootFile;
        std::chrono::milliseconds inactivityTimeout = std::chrono::seconds(30);
    };

    // Sees every chunk of bytes read, before the caller does; false fails the read with inputRejected.
    using InputInspector = std::function<bool(std::string_view)>;

    // otherName: the chain is trusted, but the certificate names another host.
    enum class Verdict { notChecked, trusted, rejected, otherName };

    // Resolves, connects and (for implicit TLS) completes the handshake. Throws StreamError.
    static std::unique_ptr<TLSStream> open(const Options& options, std::stop_token stop = {});

    ~TLSStream();
    TLSStream(const TLSStream&) = delete;
    TLSStream& operator=(const TLSStream&) = delete;

    // Upgrades the plain connection in place, after the server agreed to STARTTLS. Throws StreamError.
    void startTLS();
    bool isTLS() const noexcept { return ssl_ != nullptr; }

    // Reads what is available, waiting for at least one byte. Throws StreamError; 0 is end of stream.
    std::size_t read(char* buffer, std::size_t size);
    // Writes everything or throws StreamError.
    void write(const char* data, std::size_t size);

    enum class Readiness { readable, deadline, woken };
    // Waits until input is ready (also input already decrypted and buffered), the deadline passes
    // or `wakeFd` (an eventfd of the caller's, when not -1) becomes readable. Throws StreamError
    // when the stream is cancelled.
    Readiness waitReadable(std::chrono::steady_clock::time_point deadline, int wakeFd = -1);

    // The deadline of the command in progress; no deadline beyond the inactivity limit when absent.
    void setDeadline(std::optional<std::chrono::steady_clock::time_point> deadline) noexcept;
    void setInspector(InputInspector inspector) { inspector_ = std::move(inspector); }

    // Any thread. Every current and later wait fails with cancelled.
    void cancel() noexcept;
    bool isCancelled() const noexcept { return cancelled_.load(); }
    // Shuts TLS down politely when it can and closes the socket; later operations fail.
    void close() noexcept;
    int fileDescriptor() const noexcept { return fd_; }

    Verdict verdict() const noexcept { return verdict_.load(); }
    // The last failure of a read or write, kept for adapters whose library hides it behind a code.
    std::optional<StreamError> lastError() const;
    void clearLastError();

    const std::string& host() const noexcept { return options_.host; }

private:
    explicit TLSStream(Options options);

    void connectSocket(std::stop_token stop);
    void handshake();
    // Waits for `events` on the socket until the effective deadline. Throws StreamError.
    void waitFor(short events);
    // After an OpenSSL call failed with `error`: waits for what it wants and returns true when it
    // only wanted the socket ready (the call is to be repeated), false for any other error.
    bool waitForSSL(int error);
    std::chrono::steady_clock::time_point effectiveDeadline() const;
    void noteEndOfStream();
    [[noreturn]] void fail(StreamError error);
    [[noreturn]] void failFromSSL(int result, const char* step);

    Options options_;
    int fd_ = -1;
    WakeEvent cancel_;
    std::unique_ptr<ssl_ctx_st, void (*)(ssl_ctx_st*)> context_;
    std::unique_ptr<ssl_st, void (*)(ssl_st*)> ssl_;
    std::atomic<bool> cancelled_{false};
    std::atomic<Verdict> verdict_{Verdict::notChecked};
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    InputInspector inspector_;
    mutable std::mutex errorMutex_;
    std::optional<StreamError> lastError_;
};

// Whether the host is an IPv4 or IPv6 address rather than a name: no server name is sent for it,
// and the certificate is checked against the address.
bool isAddressLiteral(const std::string& host);

}  // namespace corvane

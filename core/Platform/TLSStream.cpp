/*
 * Carries bytes over one TCP connection, plain or TLS, with blocking calls built on a non-blocking
 * socket. open() resolves, connects and, for implicit TLS, runs the handshake; otherwise
 * startTLS() runs it later on the same descriptor. Reads and writes that find the socket not ready
 * go through waitFor(), which polls it beside the cancel event under a time limit, and are then
 * repeated. Failures on an open stream pass through fail(), which stores a copy for lastError()
 * before throwing. cancel() only sets a flag and signals the event, so other threads can call it
 * meanwhile.
 */
#include "Platform/TLSStream.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace corvane {

namespace {

using Kind = StreamError::Kind;

// Values without a case of their own, such as ECONNRESET or EPIPE, count as a lost connection.
Kind kindFromErrno(int value)
{
    switch (value) {
    case ECONNREFUSED:
        return Kind::refused;
    case ETIMEDOUT:
        return Kind::timedOut;
    case EHOSTUNREACH:
    case ENETUNREACH:
        return Kind::noRoute;
    case ENETDOWN:
        return Kind::networkDown;
    default:
        return Kind::connectionLost;
    }
}

std::string errnoText(int value)
{
    return std::strerror(value);
}

// Empties this thread's OpenSSL error queue, oldest entry first. The entries are gone afterwards,
// so SSL_get_error must be asked before this is called.
std::string openSSLErrors()
{
    std::string text;
    while (const unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        if (!text.empty()) {
            text += "; ";
        }
        text += buffer;
    }
    return text;
}

// A peer that closed makes a write raise SIGPIPE, which would end the process. OpenSSL writes with
// write(2), which takes no MSG_NOSIGNAL, so the signal is blocked on this thread around each
// write and a pending one is consumed before the old mask returns.
class SigpipeBlock {
public:
    SigpipeBlock()
    {
        sigemptyset(&pipeSet_);
        sigaddset(&pipeSet_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // A SIGPIPE pending before this object existed is not its own, so the destructor must
        // leave it for whoever was due to receive it.
        alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipeSet_, &previous_);
    }
    ~SigpipeBlock()
    {
        if (!alreadyPending_) {
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, SIGPIPE) == 1) {
                const timespec zero{};
                // The zero timeout takes the pending signal without waiting for one.
                sigtimedwait(&pipeSet_, nullptr, &zero);
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

private:
    sigset_t pipeSet_;
    sigset_t previous_;
    bool alreadyPending_ = false;
};

// Frees the resolver's list on each way out of connectSocket(), including the exceptions thrown by
// fail().
struct AddressList {
    addrinfo* head = nullptr;
    ~AddressList()
    {
        if (head) {
            freeaddrinfo(head);
        }
    }
};

}  // namespace

// Parses the text only, without a look-up. An IPv6 address in square brackets fails both parses
// and so counts as a name.
bool isAddressLiteral(const std::string& host)
{
    in6_addr address6{};
    in_addr address4{};
    return inet_pton(AF_INET, host.c_str(), &address4) == 1 || inet_pton(AF_INET6, host.c_str(), &address6) == 1;
}


StreamError::StreamError(Kind kind, std::string detail, bool certificateRejected, bool certificateForOtherName)
    : std::runtime_error(std::move(detail))
    , kind_(kind)
    , certificateRejected_(certificateRejected || certificateForOtherName)
    , certificateForOtherName_(certificateForOtherName)
{
}

TLSStream::TLSStream(Options options)
    : options_(std::move(options))
    , context_(nullptr, &SSL_CTX_free)
    , ssl_(nullptr, &SSL_free)
{
}

TLSStream::~TLSStream()
{
    close();
}

std::unique_ptr<TLSStream> TLSStream::open(const Options& options, std::stop_token stop)
{
    // Declared ahead of the stop callback and therefore destroyed after it, because the callback
    // holds a raw pointer to the stream.
    std::unique_ptr<TLSStream> stream;
    try {
        stream.reset(new TLSStream(options));
    } catch (const std::system_error& error) {
        throw StreamError(Kind::connectionLost, error.what());
    }
    // Cancels a connect in progress; once open, the owner cancels through cancel().
    std::stop_callback onStop(stop, [raw = stream.get()] { raw->cancel(); });
    stream->connectSocket(stop);
    if (options.implicitTLS) {
        stream->handshake();
    }
    return stream;
}

void TLSStream::connectSocket(std::stop_token stop)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    AddressList addresses;
    const std::string port = std::to_string(options_.port);
    const int resolved = getaddrinfo(options_.host.c_str(), port.c_str(), &hints, &addresses.head);
    if (resolved != 0) {
        fail(StreamError(Kind::nameResolution, std::string("name resolution: ") + gai_strerror(resolved)));
    }
    std::optional<StreamError> lastFailure;
    // The first address to connect wins. Each attempt waits under a fresh inactivity limit, so
    // with 30 s two silent addresses take about 60 s. When none connects, the last failure is the
    // one reported.
    for (addrinfo* address = addresses.head; address; address = address->ai_next) {
        if (stop.stop_requested() || cancelled_) {
            fail(StreamError(Kind::cancelled, "cancelled"));
        }
        const int fd = socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            lastFailure = StreamError(kindFromErrno(errno), "socket: " + errnoText(errno));
            continue;
        }
        fd_ = fd;
        if (::connect(fd, address->ai_addr, address->ai_addrlen) != 0 && errno != EINPROGRESS) {
            lastFailure = StreamError(kindFromErrno(errno), "connect: " + errnoText(errno));
            ::close(fd_);
            fd_ = -1;
            continue;
        }
        try {
            waitFor(POLLOUT);
        } catch (const StreamError& error) {
            ::close(fd_);
            fd_ = -1;
            // Cancelling ends the search, while a time-out or poll error only moves on to the next
            // address.
            if (error.kind() == Kind::cancelled) {
                throw;
            }
            lastFailure = error;
            continue;
        }
        // A refused connect also ends the wait, so its outcome has to be read from SO_ERROR.
        int socketError = 0;
        socklen_t length = sizeof socketError;
        getsockopt(fd_, SOL_SOCKET, SO_ERROR, &socketError, &length);
        if (socketError != 0) {
            lastFailure = StreamError(kindFromErrno(socketError), "connect: " + errnoText(socketError));
            ::close(fd_);
            fd_ = -1;
            continue;
        }
        const int on = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
        return;
    }
    fail(lastFailure.value_or(StreamError(Kind::nameResolution, "no address for the host")));
}

void TLSStream::handshake()
{
    if (fd_ < 0) {
        fail(StreamError(Kind::connectionLost, "not connected"));
    }
    context_.reset(SSL_CTX_new(TLS_client_method()));
    if (!context_) {
        fail(StreamError(Kind::tlsHandshake, "SSL_CTX_new: " + openSSLErrors()));
    }
    SSL_CTX_set_min_proto_version(context_.get(), TLS1_2_VERSION);
    // With SSL_VERIFY_PEER and no callback, a bad chain or name makes SSL_connect itself fail, so
    // a rejection is sorted out inside the loop below.
    SSL_CTX_set_verify(context_.get(), SSL_VERIFY_PEER, nullptr);
    const int loaded = options_.trustRootFile
        ? SSL_CTX_load_verify_locations(context_.get(), options_.trustRootFile->c_str(), nullptr)
        : SSL_CTX_set_default_verify_paths(context_.get());
    if (loaded != 1) {
        fail(StreamError(Kind::tlsHandshake, "trust store: " + openSSLErrors()));
    }
    ssl_.reset(SSL_new(context_.get()));
    if (!ssl_) {
        fail(StreamError(Kind::tlsHandshake, "SSL_new: " + openSSLErrors()));
    }
    // SSL_free does not close a descriptor given through SSL_set_fd, so this class still owns it
    // and close() closes it.
    SSL_set_fd(ssl_.get(), fd_);
    // SSL_set1_host matches a literal address against the IP entries of the certificate.
    if (SSL_set1_host(ssl_.get(), options_.host.c_str()) != 1) {
        fail(StreamError(Kind::tlsHandshake, "host name check: " + openSSLErrors()));
    }
    // A pattern such as mail*.example.com is refused, while a whole-label *.example.com can still
    // match.
    SSL_set_hostflags(ssl_.get(), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (!isAddressLiteral(options_.host)) {
        SSL_set_tlsext_host_name(ssl_.get(), options_.host.c_str());
    }
    const SigpipeBlock noSigpipe;
    while (true) {
        // SSL_get_error also looks at the thread's error queue, so an entry left by an earlier
        // call would make a mere wait for the socket look like a fatal error.
        ERR_clear_error();
        const int result = SSL_connect(ssl_.get());
        if (result == 1) {
            break;
        }
        if (!waitForSSL(SSL_get_error(ssl_.get(), result))) {
            // Asked before the general failure path, because failFromSSL() does not mark an error
            // as a certificate rejection.
            const long verify = SSL_get_verify_result(ssl_.get());
            if (verify != X509_V_OK) {
                // OpenSSL checks the name only once the chain is trusted, and stops at the first error.
                const bool otherName = verify == X509_V_ERR_HOSTNAME_MISMATCH || verify == X509_V_ERR_IP_ADDRESS_MISMATCH;
                verdict_ = otherName ? Verdict::otherName : Verdict::rejected;
                fail(StreamError(Kind::tlsHandshake,
                    std::string("certificate verify failed: ") + X509_verify_cert_error_string(verify), true, otherName));
            }
            failFromSSL(result, "handshake");
        }
    }
    // The verify result is also X509_V_OK when the peer sent no certificate, hence the second
    // test.
    if (SSL_get_verify_result(ssl_.get()) != X509_V_OK || !SSL_get0_peer_certificate(ssl_.get())) {
        verdict_ = Verdict::rejected;
        fail(StreamError(Kind::tlsHandshake, "certificate verify failed", true));
    }
    verdict_ = Verdict::trusted;
}

void TLSStream::startTLS()
{
    if (ssl_) {
        fail(StreamError(Kind::tlsHandshake, "TLS is already on"));
    }
    handshake();
}

// Returns after the first chunk, which may be shorter than size. On a plain connection size must
// be above 0: recv() answers 0 for an empty buffer, which would be taken for end of stream.
std::size_t TLSStream::read(char* buffer, std::size_t size)
{
    if (fd_ < 0) {
        fail(StreamError(Kind::connectionLost, "closed"));
    }
    while (true) {
        if (cancelled_) {
            fail(StreamError(Kind::cancelled, "cancelled"));
        }
        std::size_t got = 0;
        if (ssl_) {
            // Reading TLS may write (a key update, an alert).
            const SigpipeBlock noSigpipe;
            ERR_clear_error();
            const int result = SSL_read(ssl_.get(), buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
            if (result > 0) {
                got = static_cast<std::size_t>(result);
            } else {
                const int error = SSL_get_error(ssl_.get(), result);
                if (waitForSSL(error)) {
                    continue;
                }
                // Under TLS only a close_notify from the peer counts as an orderly end; other
                // failures are thrown.
                if (error == SSL_ERROR_ZERO_RETURN) {
                    noteEndOfStream();
                    return 0;
                }
                failFromSSL(result, "read");
            }
        } else {
            const ssize_t result = ::recv(fd_, buffer, size, 0);
            if (result < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    waitFor(POLLIN);
                    continue;
                }
                if (errno == EINTR) {
                    continue;
                }
                fail(StreamError(kindFromErrno(errno), "read: " + errnoText(errno)));
            }
            if (result == 0) {
                noteEndOfStream();
                return 0;
            }
            got = static_cast<std::size_t>(result);
        }
        // The inspector gets the bytes after decryption, so it sees the same protocol text on
        // plain and TLS connections.
        if (inspector_ && !inspector_(std::string_view(buffer, got))) {
            fail(StreamError(Kind::inputRejected, "the server sent a response beyond the limits"));
        }
        return got;
    }
}

void TLSStream::write(const char* data, std::size_t size)
{
    if (fd_ < 0) {
        fail(StreamError(Kind::connectionLost, "closed"));
    }
    const SigpipeBlock noSigpipe;
    std::size_t written = 0;
    while (written < size) {
        if (cancelled_) {
            fail(StreamError(Kind::cancelled, "cancelled"));
        }
        // Capped to fit SSL_write's int: 1.5 GiB is offered as 1 GiB first and the rest
        // afterwards.
        const std::size_t chunk = std::min<std::size_t>(size - written, 1 << 30);
        if (ssl_) {
            ERR_clear_error();
            const int result = SSL_write(ssl_.get(), data + written, static_cast<int>(chunk));
            if (result > 0) {
                written += static_cast<std::size_t>(result);
                continue;
            }
            // After a wait the loop repeats the call with the same pointer and length, as OpenSSL
            // expects, because written has not moved.
            if (!waitForSSL(SSL_get_error(ssl_.get(), result))) {
                failFromSSL(result, "write");
            }
        } else {
            const ssize_t result = ::send(fd_, data + written, chunk, MSG_NOSIGNAL);
            if (result >= 0) {
                // send() may take only a part: if 600 of 1000 bytes go out, the next round offers
                // the other 400.
                written += static_cast<std::size_t>(result);
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                waitFor(POLLOUT);
            } else if (errno != EINTR) {
                fail(StreamError(kindFromErrno(errno), "write: " + errnoText(errno)));
            }
        }
    }
}

TLSStream::Readiness TLSStream::waitReadable(std::chrono::steady_clock::time_point deadline, int wakeFd)
{
    if (cancelled_) {
        fail(StreamError(Kind::cancelled, "cancelled"));
    }
    if (fd_ < 0) {
        fail(StreamError(Kind::connectionLost, "closed"));
    }
    // Decrypted bytes held inside OpenSSL do not show on the socket, so polling alone could sleep
    // on input that is already here.
    if (ssl_ && SSL_pending(ssl_.get()) > 0) {
        return Readiness::readable;
    }
    while (true) {
        // A past deadline becomes a zero timeout, so the descriptors are still checked once before
        // the deadline is reported.
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(
            std::max(deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration{}));
        pollfd descriptors[3] = {{fd_, POLLIN, 0}, {cancel_.fd(), POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int ready
            = poll(descriptors, wakeFd >= 0 ? 3 : 2, static_cast<int>(std::min<long long>(remaining.count(), 1 << 30)));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(StreamError(kindFromErrno(errno), "poll: " + errnoText(errno)));
        }
        if (descriptors[1].revents != 0 || cancelled_) {
            fail(StreamError(Kind::cancelled, "cancelled"));
        }
        // A wake-up outranks input that arrives with it; that input stays unread for a later call.
        // The descriptor is not drained here, so it stays ready until the caller reads it.
        if (wakeFd >= 0 && descriptors[2].revents != 0) {
            return Readiness::woken;
        }
        // A hang-up or error also answers readable, and the next read() reports it.
        return ready > 0 ? Readiness::readable : Readiness::deadline;
    }
}

void TLSStream::setDeadline(std::optional<std::chrono::steady_clock::time_point> deadline) noexcept
{
    deadline_ = deadline;
}

void TLSStream::cancel() noexcept
{
    // The flag is set before the signal, so a thread woken by the event finds it set, and waits
    // begun later fail on it.
    cancelled_ = true;
    cancel_.signal();
}

// The destructor runs this too; fd_ at -1 turns a second call into nothing. The TLS object goes
// before the descriptor it uses, and from then on isTLS() answers false while verdict() keeps its
// value.
void TLSStream::close() noexcept
{
    if (fd_ < 0) {
        return;
    }
    if (ssl_ && !cancelled_) {
        // One non-blocking attempt at close_notify; a peer that does not read it loses nothing.
        const SigpipeBlock noSigpipe;
        ERR_clear_error();
        SSL_shutdown(ssl_.get());
    }
    ssl_.reset();
    ::close(fd_);
    fd_ = -1;
}

std::optional<StreamError> TLSStream::lastError() const
{
    std::lock_guard lock(errorMutex_);
    return lastError_;
}

void TLSStream::noteEndOfStream()
{
    // Not an error for the stream, but whoever expected more will want to know the peer closed.
    std::lock_guard lock(errorMutex_);
    lastError_ = StreamError(Kind::connectionLost, "the server closed the connection");
}

void TLSStream::clearLastError()
{
    std::lock_guard lock(errorMutex_);
    lastError_.reset();
}

// The earlier limit counts: with 30 s of inactivity allowed and a command deadline 10 s away, the
// wait may last 10 s. Without a command deadline it may last the full 30 s.
std::chrono::steady_clock::time_point TLSStream::effectiveDeadline() const
{
    const auto inactivity = std::chrono::steady_clock::now() + options_.inactivityTimeout;
    return deadline_ ? std::min(*deadline_, inactivity) : inactivity;
}

// What is awaited follows from the error and not from the call, since a TLS read may need to write
// and a write to read.
bool TLSStream::waitForSSL(int error)
{
    if (error == SSL_ERROR_WANT_READ) {
        waitFor(POLLIN);
        return true;
    }
    if (error == SSL_ERROR_WANT_WRITE) {
        waitFor(POLLOUT);
        return true;
    }
    return false;
}

void TLSStream::waitFor(short events)
{
    // Fixed once, so interrupted polls do not push the limit back.
    const auto deadline = effectiveDeadline();
    while (true) {
        if (cancelled_) {
            fail(StreamError(Kind::cancelled, "cancelled"));
        }
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(
            std::max(deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration{}));
        pollfd descriptors[2] = {{fd_, events, 0}, {cancel_.fd(), POLLIN, 0}};
        const int ready = poll(descriptors, 2, static_cast<int>(std::min<long long>(remaining.count(), 1 << 30)));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(StreamError(kindFromErrno(errno), "poll: " + errnoText(errno)));
        }
        if (descriptors[1].revents != 0 || cancelled_) {
            fail(StreamError(Kind::cancelled, "cancelled"));
        }
        if (ready == 0) {
            fail(StreamError(Kind::timedOut, "timed out waiting for the server"));
        }
        // Errors and hang-ups are reported by the read or write that follows.
        return;
    }
}

// The stored copy stays until a later failure or end of stream replaces it or clearLastError()
// removes it.
void TLSStream::fail(StreamError error)
{
    {
        std::lock_guard lock(errorMutex_);
        lastError_ = error;
    }
    throw error;
}

void TLSStream::failFromSSL(int result, const char* step)
{
    // Asked first, because openSSLErrors() drains the queue that SSL_get_error looks at; errno is
    // saved next, before later calls can change it.
    const int error = ssl_ ? SSL_get_error(ssl_.get(), result) : SSL_ERROR_SSL;
    const int savedErrno = errno;
    std::string detail = std::string("TLS ") + step + ": " + openSSLErrors();
    if (error == SSL_ERROR_SYSCALL) {
        // An unexpected EOF or a socket error under TLS: the connection is gone.
        fail(StreamError(savedErrno != 0 ? kindFromErrno(savedErrno) : Kind::connectionLost, detail));
    }
    // The verdict becomes trusted only at the end of handshake(), so a TLS failure after that
    // point means a lost connection and one before it a failed handshake.
    if (verdict_ == Verdict::trusted) {
        fail(StreamError(Kind::connectionLost, detail));
    }
    fail(StreamError(Kind::tlsHandshake, detail));
}

}  // namespace corvane

/*
 * Fetches the certificates a TLS server presents and answers questions about them afterwards
 * without the network. capture() carries bytes between the socket and OpenSSL's memory buffers
 * with flush() and fill(), while captureAndRefuse(), called from inside SSL_connect(), takes its
 * own references to the chain and fails the handshake. leafDNSNames() and isTrustedFor() then read
 * the kept chain, the latter running a separate, ordinary verification. Both rely on capture()
 * returning an object only when the chain holds at least one certificate, the leaf at index 0.
 */
#include "Platform/PeerCertificateChain.h"

#include "Platform/TCPConnector.h"
#include "Platform/TLSStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace corvane {

namespace {

struct ContextDeleter {
    void operator()(SSL_CTX* context) const noexcept { SSL_CTX_free(context); }
};
struct SSLDeleter {
    void operator()(SSL* ssl) const noexcept { SSL_free(ssl); }
};
struct StoreDeleter {
    void operator()(X509_STORE* store) const noexcept { X509_STORE_free(store); }
};
struct StoreContextDeleter {
    void operator()(X509_STORE_CTX* context) const noexcept { X509_STORE_CTX_free(context); }
};
struct NamesDeleter {
    void operator()(GENERAL_NAMES* names) const noexcept { GENERAL_NAMES_free(names); }
};

// Keeps the chain as the server sent it, leaf first, and refuses it, which ends the handshake.
int captureAndRefuse(X509_STORE_CTX* context, void* slot)
{
    // The slot is the address of the local `captured` in capture(), which therefore has to outlive
    // the handshake.
    auto& captured = *static_cast<STACK_OF(X509)**>(slot);
    // A chain already taken is kept; overwriting it would leak its references.
    if (!captured) {
        if (STACK_OF(X509)* sent = X509_STORE_CTX_get0_untrusted(context); sent && sk_X509_num(sent) > 0) {
            // The sent stack is only borrowed from the context. This makes a new stack and takes a
            // reference to each certificate, so the chain survives the SSL object.
            captured = X509_chain_up_ref(sent);
        } else if (X509* leaf = X509_STORE_CTX_get0_cert(context)) {
            captured = sk_X509_new_null();
            if (captured && (X509_up_ref(leaf) != 1 || sk_X509_push(captured, leaf) <= 0)) {
                sk_X509_pop_free(captured, X509_free);
                captured = nullptr;
            }
        }
    }
    // The error code selects the alert OpenSSL queues for the server, and the 0 makes verification
    // fail.
    X509_STORE_CTX_set_error(context, X509_V_ERR_APPLICATION_VERIFICATION);
    return 0;
}

// Sends what OpenSSL queued in its write buffer; MSG_NOSIGNAL, so a peer that went away cannot
// raise SIGPIPE in the process.
bool flush(BIO* output, int fd, TCPConnector& connector)
{
    char buffer[16 * 1024];
    while (BIO_ctrl_pending(output) > 0) {
        const int length = BIO_read(output, buffer, sizeof buffer);
        if (length <= 0) {
            return false;
        }
        int sent = 0;
        // send() may take only part of the block: of 5000 bytes it may accept 3000, and the next
        // round continues at offset 3000 with the other 2000.
        while (sent < length) {
            const ssize_t written = ::send(fd, buffer + sent, static_cast<std::size_t>(length - sent), MSG_NOSIGNAL);
            if (written > 0) {
                sent += static_cast<int>(written);
            } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                if (!connector.wait(fd, POLLOUT)) {
                    return false;
                }
            } else {
                return false;
            }
        }
    }
    return true;
}

// Moves what the server sent into OpenSSL's read buffer; false at its end or on a failure.
bool fill(BIO* input, int fd, TCPConnector& connector)
{
    char buffer[16 * 1024];
    while (true) {
        const ssize_t received = ::recv(fd, buffer, sizeof buffer, 0);
        if (received > 0) {
            // One successful read is enough, as SSL_connect() decides whether it needs more.
            return BIO_write(input, buffer, static_cast<int>(received)) == static_cast<int>(received);
        }
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (!connector.wait(fd, POLLIN)) {
                return false;
            }
            continue;
        }
        // An orderly close, where recv() returns 0, ends here too; errno is consulted only for
        // negative results.
        return false;
    }
}

}  // namespace

void PeerCertificateChain::ChainDeleter::operator()(STACK_OF(X509) * chain) const noexcept
{
    sk_X509_pop_free(chain, X509_free);
}

PeerCertificateChain::PeerCertificateChain(
    std::unique_ptr<STACK_OF(X509), ChainDeleter> chain, std::optional<std::filesystem::path> roots)
    : chain_(std::move(chain))
    , trustRootFile_(std::move(roots))
{
}

PeerCertificateChain::~PeerCertificateChain() = default;
PeerCertificateChain::PeerCertificateChain(PeerCertificateChain&&) noexcept = default;
PeerCertificateChain& PeerCertificateChain::operator=(PeerCertificateChain&&) noexcept = default;

std::optional<PeerCertificateChain> PeerCertificateChain::capture(const Options& options, std::stop_token stop)
{
    // The deadline is fixed once, so connecting and the whole handshake share a single timeout.
    TCPConnector connector(std::chrono::steady_clock::now() + options.timeout, std::move(stop));
    const UniqueFd socket = connector.connect(options.host, options.port);
    if (!socket) {
        return std::nullopt;
    }
    const std::unique_ptr<SSL_CTX, ContextDeleter> context(SSL_CTX_new(TLS_client_method()));
    if (!context) {
        return std::nullopt;
    }
    SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
    // Without SSL_VERIFY_PEER a client would carry on with the handshake despite the callback's
    // refusal.
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    STACK_OF(X509)* captured = nullptr;
    SSL_CTX_set_cert_verify_callback(context.get(), captureAndRefuse, &captured);
    std::unique_ptr<STACK_OF(X509), ChainDeleter> chain;

    {
        const std::unique_ptr<SSL, SSLDeleter> ssl(SSL_new(context.get()));
        if (!ssl) {
            return std::nullopt;
        }
        // Memory buffers in place of the socket: we move the bytes ourselves, under the deadline.
        BIO* input = BIO_new(BIO_s_mem());
        BIO* output = BIO_new(BIO_s_mem());
        if (!input || !output) {
            BIO_free(input);
            BIO_free(output);
            return std::nullopt;
        }
        // The SSL object owns both buffers from here on, so they are not freed separately and the
        // raw pointers are valid only while it lives.
        SSL_set_bio(ssl.get(), input, output);
        // The server name extension carries DNS names only, so an address literal is not sent.
        if (!isAddressLiteral(options.host)) {
            SSL_set_tlsext_host_name(ssl.get(), options.host.c_str());
        }
        while (true) {
            // SSL_get_error() also looks at the thread's error queue, so a leftover entry could
            // distort its answer.
            ERR_clear_error();
            const int result = SSL_connect(ssl.get());
            const int error = SSL_get_error(ssl.get(), result);
            // Also the alert that tells the server why we stop.
            const bool sent = flush(output, socket.get(), connector);
            // Flushing comes before this test so that the ClientHello is out before we wait for
            // the reply, and the alert is out before we leave. Memory buffers accept all writes,
            // so needing input is the one state worth another round.
            if (result == 1 || captured || !sent || error != SSL_ERROR_WANT_READ
                || !fill(input, socket.get(), connector)) {
                break;
            }
        }
        // However the loop ended, ownership passes to `chain` here; it stays null when no
        // certificate arrived.
        chain.reset(captured);
        ERR_clear_error();
    }
    if (!chain || sk_X509_num(chain.get()) == 0) {
        return std::nullopt;
    }
    return PeerCertificateChain(std::move(chain), options.trustRootFile);
}

std::vector<std::string> PeerCertificateChain::leafDNSNames() const
{
    std::vector<std::string> names;
    X509* leaf = sk_X509_value(chain_.get(), 0);
    const std::unique_ptr<GENERAL_NAMES, NamesDeleter> alternatives(
        static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(leaf, NID_subject_alt_name, nullptr, nullptr)));
    // Null covers both a missing extension and one that cannot be decoded, so either gives an
    // empty list.
    if (!alternatives) {
        return names;
    }
    for (int index = 0; index < sk_GENERAL_NAME_num(alternatives.get()); ++index) {
        const GENERAL_NAME* entry = sk_GENERAL_NAME_value(alternatives.get(), index);
        if (entry->type != GEN_DNS) {
            continue;
        }
        const ASN1_IA5STRING* value = entry->d.dNSName;
        const auto* bytes = reinterpret_cast<const char*>(ASN1_STRING_get0_data(value));
        const std::size_t length = static_cast<std::size_t>(ASN1_STRING_length(value));
        // The value has an explicit length, and with a NUL inside, C string code would read
        // "a.example\0.b.example" as "a.example".
        if (!bytes || std::memchr(bytes, '\0', length)) {
            continue;
        }
        names.emplace_back(bytes, length);
    }
    return names;
}

bool PeerCertificateChain::isTrustedFor(const std::string& hostName) const
{
    // OpenSSL treats an empty host as a request for no name check at all, so it must be refused
    // before it gets there.
    if (hostName.empty() || hostName.find('\0') != std::string::npos) {
        return false;
    }
    const std::unique_ptr<X509_STORE, StoreDeleter> store(X509_STORE_new());
    const std::unique_ptr<X509_STORE_CTX, StoreContextDeleter> context(X509_STORE_CTX_new());
    if (!store || !context) {
        return false;
    }
    const int loaded = trustRootFile_ ? X509_STORE_load_file(store.get(), trustRootFile_->c_str())
                                      : X509_STORE_set_default_paths(store.get());
    // The captured chain is passed only as candidate intermediates; trust anchors come from the
    // store alone.
    if (loaded != 1
        || X509_STORE_CTX_init(context.get(), store.get(), sk_X509_value(chain_.get(), 0), chain_.get()) != 1) {
        ERR_clear_error();
        return false;
    }
    X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_SSL_SERVER);
    X509_VERIFY_PARAM* parameters = X509_STORE_CTX_get0_param(context.get());
    // A wildcard must fill its whole label: "*.example.org" can match, "w*.example.org" cannot.
    X509_VERIFY_PARAM_set_hostflags(parameters, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (X509_VERIFY_PARAM_set1_host(parameters, hostName.c_str(), hostName.size()) != 1) {
        ERR_clear_error();
        return false;
    }
    // The result can also be negative on an internal error, so only exactly 1 counts as trusted.
    const bool trusted = X509_verify_cert(context.get()) == 1;
    ERR_clear_error();
    return trusted;
}

}  // namespace corvane

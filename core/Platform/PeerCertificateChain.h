#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

struct stack_st_X509;

namespace corvane {

// The certificate chain a TLS server presents, taken during a handshake that this side then breaks
// off: the verification callback keeps the chain and refuses it, so the handshake fails right after
// the server's certificate and no application data is ever sent. For showing the user which names
// a server's certificate is valid for; nothing here ever trusts a connection.
class PeerCertificateChain {
public:
    struct Options {
        std::string host;
        std::uint16_t port = 0;
        std::chrono::milliseconds timeout = std::chrono::seconds(8);
        // For tests: trust this PEM file's certificates in place of the system store.
        std::optional<std::filesystem::path> trustRootFile;
    };

    // Nothing when no certificate was seen before the timeout or a stop: unreachable, refused, not
    // TLS, or silent.
    static std::optional<PeerCertificateChain> capture(const Options& options, std::stop_token stop = {});

    ~PeerCertificateChain();
    PeerCertificateChain(PeerCertificateChain&&) noexcept;
    PeerCertificateChain& operator=(PeerCertificateChain&&) noexcept;

    // The DNS entries of the leaf certificate's subject alternative names, in certificate order,
    // exactly as written (entries with an embedded NUL are left out).
    std::vector<std::string> leafDNSNames() const;

    // Whether the chain is trusted (by the system store, or the options' root file) for a TLS
    // server named `hostName`: issuer path, validity dates, server purpose and the name itself.
    bool isTrustedFor(const std::string& hostName) const;

private:
    struct ChainDeleter {
        void operator()(stack_st_X509* chain) const noexcept;
    };

    PeerCertificateChain(
        std::unique_ptr<stack_st_X509, ChainDeleter> chain, std::optional<std::filesystem::path> roots);

    std::unique_ptr<stack_st_X509, ChainDeleter> chain_;
    std::optional<std::filesystem::path> trustRootFile_;
};

}  // namespace corvane

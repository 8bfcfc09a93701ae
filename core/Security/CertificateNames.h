#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace corvane {

class PeerCertificateChain;

// The host names a server's certificate is valid for, so that account setup can offer them when
// the name the user typed fails the certificate check of an implicit-TLS server.
namespace CertificateNames {

struct Options {
    std::chrono::milliseconds timeout = std::chrono::seconds(8);
    // For tests: trust this PEM file's certificates in place of the system store.
    std::optional<std::filesystem::path> trustRootFile;
};

// The certificate's DNS names (lower case, in certificate order) for which the whole presented
// chain is trusted, without `host` itself. Empty when there is no other valid name, no certificate
// was seen, no answer came in time, or `stop` was requested. The port is clamped to 0...65535 and
// 0 asks nothing. Never throws for what the server does; blocks for at most the timeout.
std::vector<std::string> validNames(
    const std::string& host, int port, const Options& options = {}, std::stop_token stop = {});

// The same for a chain already taken.
std::vector<std::string> validNames(const PeerCertificateChain& chain, const std::string& host);

// The leaf certificate's DNS names that are fully qualified host names (two labels or more, a
// top-level label of letters): lower case, without repeats, in certificate order. Wildcards,
// single labels and addresses never appear.
std::vector<std::string> names(const PeerCertificateChain& chain);

// Whether `name` is such a host name.
bool isQualifiedHostName(const std::string& name);

}  // namespace CertificateNames

}  // namespace corvane

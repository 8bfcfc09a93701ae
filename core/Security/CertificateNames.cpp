/*
 * Turns a server's certificate into a list of other host names that would pass its check. The
 * host-and-port validNames captures the chain and hands it to the chain overload, which filters
 * what names() extracts; names() in turn keeps only entries accepted by isQualifiedHostName.
 * Nothing is kept between calls.
 */
#include "Security/CertificateNames.h"

#include "Platform/Ascii.h"
#include "Platform/PeerCertificateChain.h"

#include <algorithm>
#include <cstdint>

namespace corvane {

namespace {

}  // namespace

bool CertificateNames::isQualifiedHostName(const std::string& name)
{
    if (name.empty() || name.size() > 253) {
        return false;
    }
    std::vector<std::string_view> labels;
    std::string_view rest = name;
    // The last label, or a name without dots, ends the loop. A doubled or trailing dot yields an
    // empty label, which the checks below refuse: "example.org." splits into "example", "org" and
    // "".
    while (true) {
        const auto dot = rest.find('.');
        labels.push_back(rest.substr(0, dot));
        if (dot == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(dot + 1);
    }
    if (labels.size() < 2) {
        return false;
    }
    // Requiring letters here keeps out dotted IPv4 addresses, whose last label is digits.
    const std::string_view top = labels.back();
    if (top.size() < 2 || top.size() > 63 || !std::all_of(top.begin(), top.end(), Ascii::isLetter)) {
        return false;
    }
    // A wildcard fails on its "*" label. Hyphens may stand inside a label but not at either end.
    return std::all_of(labels.begin(), labels.end() - 1, [](std::string_view label) {
        return !label.empty() && label.size() <= 63 && Ascii::isAlphanumeric(label.front())
            && Ascii::isAlphanumeric(label.back())
            && std::all_of(label.begin(), label.end(), [](char c) { return Ascii::isAlphanumeric(c) || c == '-'; });
    });
}

std::vector<std::string> CertificateNames::names(const PeerCertificateChain& chain)
{
    std::vector<std::string> names;
    for (const std::string& entry : chain.leafDNSNames()) {
        if (!isQualifiedHostName(entry)) {
            continue;
        }
        // Lower-casing comes before the search so that spellings differing only in case count as
        // one name. The linear search keeps certificate order, which a sorted set would lose.
        std::string lower = Ascii::lowercased(entry);
        if (std::find(names.begin(), names.end(), lower) == names.end()) {
            names.push_back(std::move(lower));
        }
    }
    return names;
}

std::vector<std::string> CertificateNames::validNames(
    const std::string& host, int port, const Options& options, std::stop_token stop)
{
    // Clamping makes the later cast to 16 bits lossless: 70000 becomes 65535, while -5 becomes 0
    // and returns before any capture.
    const int clamped = std::clamp(port, 0, 65535);
    if (clamped == 0) {
        return {};
    }
    PeerCertificateChain::Options capture;
    capture.host = host;
    capture.port = static_cast<std::uint16_t>(clamped);
    capture.timeout = options.timeout;
    capture.trustRootFile = options.trustRootFile;
    const auto chain = PeerCertificateChain::capture(capture, std::move(stop));
    if (!chain) {
        return {};
    }
    return validNames(*chain, host);
}

std::vector<std::string> CertificateNames::validNames(const PeerCertificateChain& chain, const std::string& host)
{
    std::vector<std::string> valid;
    for (const std::string& candidate : names(chain)) {
        // Being listed in the certificate is not enough; the chain must also be trusted for that
        // name. The host is compared without regard to case because it arrives as the caller
        // spelled it, while candidates are lower case.
        if (!Ascii::equalsIgnoringCase(candidate, host) && chain.isTrustedFor(candidate)) {
            valid.push_back(candidate);
        }
    }
    return valid;
}

}  // namespace corvane

#pragma once

#include "TemporaryDirectory.h"

#include <filesystem>
#include <memory>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace corvane::testing {

// A certificate authority made at test time and a server certificate it signed for 127.0.0.1 and
// localhost. The authority's PEM file is what a test session trusts instead of the system roots.
class TestCertificates {
public:
    TestCertificates();
    ~TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    const std::filesystem::path& authorityFile() const { return authorityFile_; }
    X509* serverCertificate() const { return serverCertificate_.get(); }
    EVP_PKEY* serverKey() const { return serverKey_.get(); }

private:
    struct CertificateDeleter {
        void operator()(X509* certificate) const noexcept;
    };
    struct KeyDeleter {
        void operator()(EVP_PKEY* key) const noexcept;
    };

    TemporaryDirectory folder_;
    std::filesystem::path authorityFile_;
    std::unique_ptr<EVP_PKEY, KeyDeleter> authorityKey_;
    std::unique_ptr<X509, CertificateDeleter> authority_;
    std::unique_ptr<EVP_PKEY, KeyDeleter> serverKey_;
    std::unique_ptr<X509, CertificateDeleter> serverCertificate_;
};

}  // namespace corvane::testing

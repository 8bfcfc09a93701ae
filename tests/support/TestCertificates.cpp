/*
 * Builds a two-level certificate chain in memory: a self-signed authority, then a server
 * certificate signed with the authority's key. Only the authority's certificate is written to
 * disk, for clients to load as their trust root; both private keys stay in memory. A failed check
 * throws from the constructor.
 */
#include "TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace corvane::testing {

namespace {

void require(bool ok, const char* what)
{
    if (!ok) {
        throw std::runtime_error(std::string("test certificates: ") + what);
    }
}

// Builds the extension from OpenSSL's configuration syntax. X509_add_ext stores a copy, so the
// local one is freed before the result is checked.
void addExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    require(extension != nullptr, "extension");
    const int added = X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
    require(added == 1, "add extension");
}

// Signed by `issuerKey`; a null `issuer` makes it self-signed.
X509* makeCertificate(EVP_PKEY* key, const char* commonName, long serial, X509* issuer, EVP_PKEY* issuerKey)
{
    X509* certificate = X509_new();
    require(certificate != nullptr, "new");
    // Versions count from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    // Valid from an hour ago, which tolerates small clock differences, until seven days from now.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 7 * 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(certificate, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : certificate;
    // Hashes the certificate's public key, so the key must be set by now. The authority needs this
    // identifier too: "keyid" below copies it from the issuer into the server certificate.
    addExtension(certificate, signer, NID_subject_key_identifier, "hash");
    if (issuer) {
        addExtension(certificate, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(certificate, signer, NID_key_usage, "critical,digitalSignature");
        addExtension(certificate, signer, NID_ext_key_usage, "serverAuth");
        addExtension(certificate, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        addExtension(certificate, signer, NID_authority_key_identifier, "keyid");
    } else {
        addExtension(certificate, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(certificate, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    // Signing comes last because the signature covers every field and extension set above. Success
    // returns the signature's length, hence the test for a positive value.
    require(X509_sign(certificate, issuerKey, EVP_sha256()) > 0, "sign");
    return certificate;
}

}  // namespace

void TestCertificates::CertificateDeleter::operator()(X509* certificate) const noexcept
{
    X509_free(certificate);
}

void TestCertificates::KeyDeleter::operator()(EVP_PKEY* key) const noexcept
{
    EVP_PKEY_free(key);
}

TestCertificates::TestCertificates()
    : authorityFile_(folder_.path() / "authority.pem")
    , authorityKey_(EVP_EC_gen("P-256"))
    , serverKey_(EVP_EC_gen("P-256"))
{
    require(authorityKey_ && serverKey_, "keys");
    // The authority comes first, as the server certificate takes its issuer name and key
    // identifier from it.
    authority_.reset(makeCertificate(authorityKey_.get(), "Corvane Test Authority", 1, nullptr, authorityKey_.get()));
    serverCertificate_.reset(makeCertificate(serverKey_.get(), "127.0.0.1", 2, authority_.get(), authorityKey_.get()));
    FILE* file = std::fopen(authorityFile_.c_str(), "w");
    require(file != nullptr, "open authority file");
    const int written = PEM_write_X509(file, authority_.get());
    std::fclose(file);
    require(written == 1, "write authority file");
}

TestCertificates::~TestCertificates() = default;

}  // namespace corvane::testing

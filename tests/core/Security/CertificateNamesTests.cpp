/*
 * Checks which host names are offered from the certificate a server presents, using real TLS
 * connections over loopback. Most cases share one Dovecot server and vary the address, port or
 * trust roots. The self-signed case runs its own one-connection server, which also records whether
 * the client finished the handshake. Some cases let validNames connect by itself, others capture
 * the chain first and pass it in, and the last tests the host name rule without a network.
 */
#include "LoopbackPorts.h"
#include "Security/CertificateNames.h"

#include "Platform/PeerCertificateChain.h"

#include "DovecotServer.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

namespace corvane {
namespace {

using testing::DovecotServer;

// Built at the first call and kept until the program exits, so the cases share one server and a
// run that needs none does not create it.
DovecotServer& dovecot()
{
    static DovecotServer server;
    return server;
}

// A TLS server on 127.0.0.1 for one connection, with a self-signed certificate for two names.
class SelfSignedServer {
public:
    // The certificate is finished before the listener and thread exist, so a throw leaves no
    // thread to join. The listener is open before the constructor returns, so a client may connect
    // before the thread reaches accept.
    SelfSignedServer()
        : key_(EVP_EC_gen("P-256"), EVP_PKEY_free)
        , certificate_(X509_new(), X509_free)
        , context_(SSL_CTX_new(TLS_server_method()), SSL_CTX_free)
    {
        X509* certificate = certificate_.get();
        // The field counts from zero, so 2 means X.509 version 3, the version that allows
        // extensions such as the alternative names below.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 7);
        // Valid from an hour ago until a day ahead, so the dates give no reason to reject it and
        // the missing trust is what the test sees.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
        X509_set_pubkey(certificate, key_.get());
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(
            name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("self.example.test"), -1, -1, 0);
        // Issuer equal to subject, together with signing by its own key, makes the certificate
        // self-signed.
        X509_set_issuer_name(certificate, name);
        X509V3_CTX extensionContext;
        X509V3_set_ctx_nodb(&extensionContext);
        X509V3_set_ctx(&extensionContext, certificate, certificate, nullptr, nullptr, 0);
        X509_EXTENSION* names = X509V3_EXT_conf_nid(
            nullptr, &extensionContext, NID_subject_alt_name, "DNS:self.example.test,DNS:mail.self.example.test");
        // Signing comes after the last change to the certificate because the signature covers its
        // contents. X509_sign returns the signature's length, hence the test for <= 0 where the
        // other calls are compared with 1.
        if (!names || X509_add_ext(certificate, names, -1) != 1 || X509_sign(certificate, key_.get(), EVP_sha256()) <= 0
            || SSL_CTX_use_certificate(context_.get(), certificate) != 1
            || SSL_CTX_use_PrivateKey(context_.get(), key_.get()) != 1) {
            throw std::runtime_error("self-signed certificate");
        }
        // X509_add_ext stored a copy, so this one is still ours to free.
        X509_EXTENSION_free(names);
        listener_ = testing::listenOnLoopback(port_);
        thread_ = std::thread([this] {
            const int connection = accept(listener_, nullptr, nullptr);
            if (connection < 0) {
                return;
            }
            SSL* ssl = SSL_new(context_.get());
            SSL_set_fd(ssl, connection);
            // Stays false when the client leaves before the handshake ends, for example after
            // reading the certificate.
            handshakeCompleted_ = SSL_accept(ssl) == 1;
            // SSL_set_fd does not hand over the descriptor, so it is closed separately.
            SSL_free(ssl);
            close(connection);
        });
    }

    ~SelfSignedServer()
    {
        // Wakes a thread still blocked in accept because no client came; without it the join could
        // wait forever. The descriptor is closed after the join, so the thread cannot use a number
        // that has been reused.
        shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) {
            thread_.join();
        }
        close(listener_);
    }

    std::uint16_t port() const { return port_; }
    // Joins the connection's thread first.
    bool handshakeCompleted()
    {
        // Call this after a client has connected, or the join waits on accept. Later calls skip
        // the join and return the same result.
        if (thread_.joinable()) {
            thread_.join();
        }
        return handshakeCompleted_;
    }

private:
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key_;
    std::unique_ptr<X509, void (*)(X509*)> certificate_;
    std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> context_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> handshakeCompleted_{false};
    std::thread thread_;
};

CertificateNames::Options trusting(const std::filesystem::path& roots)
{
    CertificateNames::Options options;
    options.trustRootFile = roots;
    return options;
}

// The client connects to an address that neither name matches, yet both are returned: a trusted
// chain is enough, without a match to the host.
TEST(CertificateNamesTests, theNamesOfACertificateTrustedThroughTheTestAuthority)
{
    const auto names
        = CertificateNames::validNames("127.0.0.2", dovecot().implicitTLSPort(), trusting(dovecot().caFile()));

    EXPECT_EQ(names, (std::vector<std::string>{"wrong.example", "mail.wrong.example"}));
}

TEST(CertificateNamesTests, theAskedHostIsLeftOutWhateverItsCase)
{
    PeerCertificateChain::Options options;
    options.host = "127.0.0.2";
    options.port = dovecot().implicitTLSPort();
    options.trustRootFile = dovecot().caFile();
    const auto chain = PeerCertificateChain::capture(options);

    ASSERT_TRUE(chain);
    EXPECT_EQ(CertificateNames::validNames(*chain, "MAIL.Wrong.example"), std::vector<std::string>{"wrong.example"});
}

// An empty list is the result for every cause here. The first test is the counterpart, showing
// that the same address and port do give names with the right roots.
TEST(CertificateNamesTests, nothingWhenTheChainIsNotTrustedOrNoNameQualifies)
{
    const auto port = dovecot().implicitTLSPort();
    // Another authority, and the system's roots, which do not hold the test authority.
    EXPECT_TRUE(CertificateNames::validNames("127.0.0.2", port, trusting(dovecot().otherCAFile())).empty());
    EXPECT_TRUE(CertificateNames::validNames("127.0.0.2", port).empty());
    // localhost is a single label and 127.0.0.1 an address: neither is offered.
    EXPECT_TRUE(CertificateNames::validNames("127.0.0.1", port, trusting(dovecot().caFile())).empty());
}

TEST(CertificateNamesTests, aSelfSignedCertificateIsSeenButGivesNoName)
{
    SelfSignedServer server;
    PeerCertificateChain::Options options;
    options.host = "127.0.0.1";
    options.port = server.port();
    // No trust roots are set, and the chain is still captured. Trust is judged later, when
    // validNames gets the chain.
    const auto chain = PeerCertificateChain::capture(options);

    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->leafDNSNames(), (std::vector<std::string>{"self.example.test", "mail.self.example.test"}));
    EXPECT_TRUE(CertificateNames::validNames(*chain, "127.0.0.1").empty());
    // The handshake was broken off at the certificate, so no data could have been sent.
    EXPECT_FALSE(server.handshakeCompleted());
}

TEST(CertificateNamesTests, nothingFromAPlainServerASilentOneOrNoPort)
{
    EXPECT_TRUE(CertificateNames::validNames("127.0.0.3", dovecot().plainPort(), trusting(dovecot().caFile())).empty());

    std::uint16_t silentPort = 0;
    // Nobody accepts on this socket. The system completes the TCP connection from the backlog, but
    // no TLS answer follows, so the timeout has to end the call.
    const int silent = testing::listenOnLoopback(silentPort);
    CertificateNames::Options shortWait = trusting(dovecot().caFile());
    shortWait.timeout = std::chrono::milliseconds(200);
    EXPECT_TRUE(CertificateNames::validNames("127.0.0.1", silentPort, shortWait).empty());
    close(silent);

    // Kept as an int so that out-of-range values can be formed. With port 40000, adding 65536
    // gives 105536, whose low 16 bits are 40000 again: a wrapped value would reach the real server
    // and return its names.
    const int port = dovecot().implicitTLSPort();
    EXPECT_TRUE(CertificateNames::validNames("127.0.0.2", 0, trusting(dovecot().caFile())).empty());
    EXPECT_TRUE(CertificateNames::validNames("127.0.0.2", -port, trusting(dovecot().caFile())).empty());
    // Clamped to 65535, never wrapped onto the server's port.
    EXPECT_TRUE(CertificateNames::validNames("127.0.0.2", port + 65536, trusting(dovecot().caFile())).empty());
}

TEST(CertificateNamesTests, onlyQualifiedHostNamesAreCandidates)
{
    struct Case {
        const char* name;
        bool qualified;
    };
    // The refused rows cover a wildcard, a single label, an address, a digit in the last label, a
    // hyphen at either end of a label, an empty label, a trailing dot and a mail address. The xn--
    // form passes because it is plain letters, digits and hyphens.
    for (const Case& c : std::vector<Case>{{"mail.example.com", true}, {"MAIL.Example.COM", true},
             {"a-b.c1.example.museum", true}, {"*.example.com", false}, {"localhost", false}, {"127.0.0.1", false},
             {"example.c0m", false}, {"-a.example.com", false}, {"a-.example.com", false}, {"a..example.com", false},
             {"example.com.", false}, {"anna@example.com", false}, {"xn--bcher-kva.example", true}}) {
        EXPECT_EQ(CertificateNames::isQualifiedHostName(c.name), c.qualified) << c.name;
    }
    // This is 254 characters with a first label of 250, over the DNS limits of 253 for a name and
    // 63 for a label.
    EXPECT_FALSE(CertificateNames::isQualifiedHostName(std::string(250, 'a') + ".com"));
}

}  // namespace
}  // namespace corvane

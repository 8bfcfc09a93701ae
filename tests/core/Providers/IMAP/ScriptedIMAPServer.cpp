/*
 * Runs a TLS listener on the loopback address and hands each client that completes the handshake
 * to a script supplied by the test. The constructor writes a fresh certificate and key, loads them
 * into the TLS context, opens the listener and starts one background thread. That thread finishes
 * one connection before it accepts the next, so scripts run one after another. Lines that a
 * session reads are also logged under a mutex, and received() copies that log for the test's
 * thread. The destructor stops and joins the thread before it closes the listener.
 */
#include "ScriptedIMAPServer.h"
#include "LoopbackPorts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>

namespace corvane::testing {

namespace {

// A Session holds no reference to its server, so readLine() reaches the server's log through these
// pointers. They are per thread: servers alive at the same time log separately, and on a thread
// that never ran serve() they stay null.
thread_local std::vector<std::string>* receivedLines = nullptr;
thread_local std::mutex* receivedMutex = nullptr;

// A self-signed certificate for 127.0.0.1, written as PEM with its key.
void makeCertificate(const std::filesystem::path& certificateFile, const std::filesystem::path& keyFile)
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // The issuer is the subject itself, so a client can verify the certificate with this one file
    // as its trust anchor.
    X509_set_issuer_name(certificate, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    // A client that connects by IP address looks for an IP entry here; a DNS entry would not
    // match.
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
    X509_add_ext(certificate, san, -1);
    X509_EXTENSION_free(san);
    // Signing comes last because the signature covers every field and extension set above.
    X509_sign(certificate, key, EVP_sha256());
    FILE* out = std::fopen(certificateFile.c_str(), "w");
    PEM_write_X509(out, certificate);
    std::fclose(out);
    out = std::fopen(keyFile.c_str(), "w");
    PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(out);
    X509_free(certificate);
    EVP_PKEY_free(key);
}

}  // namespace

bool ScriptedIMAPServer::Session::send(const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const int n = SSL_write(ssl_, text.data() + written, static_cast<int>(text.size() - written));
        if (n <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::string> ScriptedIMAPServer::Session::readLine()
{
    while (true) {
        // The buffer is searched before reading, since one read may bring several lines or part of
        // one. From "a1 NOOP\r\na2 LOG" the call returns "a1 NOOP" and leaves "a2 LOG" for the
        // next.
        const auto end = buffer_.find("\r\n");
        if (end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 2);
            // Without a space, find() gives npos and the whole line becomes the tag.
            tag_ = line.substr(0, line.find(' '));
            if (receivedLines) {
                std::lock_guard lock(*receivedMutex);
                receivedLines->push_back(line);
            }
            return line;
        }
        char chunk[4096];
        const int n = SSL_read(ssl_, chunk, sizeof chunk);
        if (n <= 0) {
            return std::nullopt;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

bool ScriptedIMAPServer::Session::expect(const std::string& command)
{
    while (const auto line = readLine()) {
        std::string upper = *line;
        for (char& c : upper) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        // The leading space keeps a match from starting at the tag. Lines passed over are logged
        // but get no answer.
        if (upper.find(" " + command) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void ScriptedIMAPServer::Session::greetAndLogIn(const std::string& capabilities)
{
    send("* OK [CAPABILITY " + capabilities + "] ready\r\n");
    if (expect("LOGIN")) {
        // expect() stopped at the LOGIN line, so tag() is the one the client waits for.
        send(tag() + " OK [CAPABILITY " + capabilities + "] logged in\r\n");
    }
}

void ScriptedIMAPServer::Session::waitForClose()
{
    while (readLine()) { }
}

ScriptedIMAPServer::ScriptedIMAPServer(Script script)
    : script_(std::move(script))
    , context_(SSL_CTX_new(TLS_server_method()), &SSL_CTX_free)
{
    // A client that leaves makes the script's writes fail, not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    const auto keyFile = directory_.path() / "server.key";
    makeCertificate(certificateFile(), keyFile);
    SSL_CTX_use_certificate_file(context_.get(), certificateFile().c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_use_PrivateKey_file(context_.get(), keyFile.c_str(), SSL_FILETYPE_PEM);

    // The listener is open before the thread starts, so port() is valid once the constructor
    // returns.
    listener_ = listenOnLoopback(port_);
    thread_ = std::jthread([this](std::stop_token stop) { serve(stop); });
}

ScriptedIMAPServer::~ScriptedIMAPServer()
{
    thread_.request_stop();
    // Unblocks accept() and any read of the script.
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
}

std::vector<std::string> ScriptedIMAPServer::received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

void ScriptedIMAPServer::serve(std::stop_token stop)
{
    receivedLines = &received_;
    receivedMutex = &mutex_;
    while (!stop.stop_requested()) {
        pollfd descriptor{listener_, POLLIN, 0};
        // The wait ends after 50 ms at the latest, so a stop request is noticed even when no
        // client connects.
        if (poll(&descriptor, 1, 50) <= 0) {
            continue;
        }
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        SSL* ssl = SSL_new(context_.get());
        SSL_set_fd(ssl, fd);
        // A client that refuses our certificate ends the handshake; its script does not run.
        if (SSL_accept(ssl) == 1) {
            Session session;
            session.ssl_ = ssl;
            script_(session);
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        close(fd);
    }
}

}  // namespace corvane::testing

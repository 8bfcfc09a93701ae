/*
 * Runs an SMTP listener on the loopback address whose sessions start in plain text or in TLS, as a
 * constructor flag says, and can switch to TLS in mid-script. Once startTLS() has set the TLS
 * object, reads and writes go through it instead of the bare socket, so the same script steps
 * serve both modes. One background thread handles connections one at a time and counts each when
 * accepted and again when ended. received() compares the two counts so that it copies the log
 * after running sessions have finished.
 */
#include "ScriptedSMTPServer.h"
#include "LoopbackPorts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace corvane::testing {

namespace {

// readLine() uses these without a null check, so a session may read only on the thread that runs
// serve(), which sets them.
thread_local std::vector<std::string>* smtpReceivedLines = nullptr;
thread_local std::mutex* smtpReceivedMutex = nullptr;

}  // namespace

bool ScriptedSMTPServer::Session::send(const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const long n = ssl_ ? SSL_write(ssl_, text.data() + written, static_cast<int>(text.size() - written))
                            : ::send(fd_, text.data() + written, text.size() - written, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::string> ScriptedSMTPServer::Session::readLine()
{
    while (true) {
        const auto end = buffer_.find("\r\n");
        if (end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 2);
            std::lock_guard lock(*smtpReceivedMutex);
            smtpReceivedLines->push_back(line);
            return line;
        }
        char chunk[4096];
        const long n = ssl_ ? SSL_read(ssl_, chunk, sizeof chunk) : ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) {
            return std::nullopt;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

bool ScriptedSMTPServer::Session::expect(const std::string& command)
{
    while (const auto line = readLine()) {
        // The verb opens an SMTP line, so the match is at the start, and it is case-sensitive.
        // Earlier lines are dropped unanswered.
        if (line->starts_with(command)) {
            return true;
        }
    }
    return false;
}

bool ScriptedSMTPServer::Session::startTLS()
{
    // The member is set before the handshake, so serve() frees the object even when the handshake
    // fails.
    ssl_ = SSL_new(context_);
    SSL_set_fd(ssl_, fd_);
    return SSL_accept(ssl_) == 1;
}

void ScriptedSMTPServer::Session::greetAndLogIn(const std::string& extensions)
{
    send("220 scripted.test ESMTP\r\n");
    if (expect("EHLO")) {
        send("250-scripted.test\r\n250 " + extensions + "\r\n");
    }
    if (expect("AUTH")) {
        send("235 2.7.0 Authentication successful\r\n");
    }
}

std::vector<std::string> ScriptedSMTPServer::Session::acceptUntilFinalDot()
{
    std::vector<std::string> content;
    while (const auto line = readLine()) {
        if (line->starts_with("DATA")) {
            send("354 go ahead\r\n");
            while (const auto contentLine = readLine()) {
                // The final dot gets no reply here, which leaves the script free to accept, refuse
                // or hang up. Other lines are kept as sent, so a doubled leading dot stays
                // doubled.
                if (*contentLine == ".") {
                    return content;
                }
                content.push_back(*contentLine);
            }
            return content;
        }
        // Each command before DATA is accepted: MAIL and RCPT both get 250, then DATA gets 354.
        send("250 OK\r\n");
    }
    return content;
}

void ScriptedSMTPServer::Session::waitForClose()
{
    while (readLine()) { }
}

ScriptedSMTPServer::ScriptedSMTPServer(bool implicitTLS, Script script)
    : implicitTLS_(implicitTLS)
    , script_(std::move(script))
    , context_(SSL_CTX_new(TLS_server_method()), &SSL_CTX_free)
{
    // A client that leaves makes the script's writes fail, not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    SSL_CTX_use_certificate(context_.get(), certificates_.serverCertificate());
    SSL_CTX_use_PrivateKey(context_.get(), certificates_.serverKey());

    listener_ = listenOnLoopback(port_);
    thread_ = std::jthread([this](std::stop_token stop) { serve(stop); });
}

ScriptedSMTPServer::~ScriptedSMTPServer()
{
    thread_.request_stop();
    // Unblocks accept() and any read of the script.
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
}

std::vector<std::string> ScriptedSMTPServer::received() const
{
    std::unique_lock lock(mutex_);
    // The wait is capped at ten seconds; after that the log is returned as it stands, so a stuck
    // script cannot block the test here.
    sessionEnded_.wait_for(lock, std::chrono::seconds(10), [this] { return endedSessions_ >= connections_.load(); });
    return received_;
}

void ScriptedSMTPServer::serve(std::stop_token stop)
{
    smtpReceivedLines = &received_;
    smtpReceivedMutex = &mutex_;
    while (!stop.stop_requested()) {
        pollfd descriptor{listener_, POLLIN, 0};
        if (poll(&descriptor, 1, 50) <= 0) {
            continue;
        }
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // Counted before the handshake, so a client that refuses the certificate is included.
        ++connections_;
        Session session;
        session.fd_ = fd;
        session.context_ = context_.get();
        // A client that refuses our certificate ends the handshake; its script does not run.
        if (!implicitTLS_ || session.startTLS()) {
            script_(session);
        }
        if (session.ssl_) {
            SSL_shutdown(session.ssl_);
            SSL_free(session.ssl_);
        }
        close(fd);
        {
            // The count changes under the mutex that received() waits with, so its wake-up cannot
            // be lost between check and sleep.
            std::lock_guard lock(mutex_);
            ++endedSessions_;
        }
        sessionEnded_.notify_all();
    }
}

}  // namespace corvane::testing

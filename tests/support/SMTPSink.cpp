/*
 * Runs a Python SMTP server as a child process and talks to it through files alone. The server
 * gets a spool folder, from which received messages are read back, and a control file, to which
 * refusals are appended. Nothing is cached here: each query reads the spool afresh.
 */
#include "SMTPSink.h"

#include "ChildProcess.h"
#include "LoopbackPorts.h"
#include "TestPaths.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace corvane::testing {

namespace {

namespace fs = std::filesystem;

// Debian's interpreter, which has python3-aiosmtpd; another python3 on the PATH may not.
constexpr const char* python = "/usr/bin/python3";

// A file that cannot be opened reads as an empty string.
std::string readFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

const char* phaseName(SMTPSink::Phase phase)
{
    switch (phase) {
    case SMTPSink::Phase::mailFrom:
        return "MAIL";
    case SMTPSink::Phase::rcptTo:
        return "RCPT";
    case SMTPSink::Phase::content:
        return "DATA";
    }
    return "DATA";
}

}  // namespace

SMTPSink::SMTPSink()
{
    // The folder has to exist before the first message, because listing a missing one throws.
    fs::create_directories(spool());
    port_ = freePort("127.0.0.1");
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{python, sourcePath("tests/fixtures/smtp-sink/smtp_sink.py"), "--port",
            std::to_string(port_), "--spool", spool().string(), "--control", control().string()},
        directory_.path() / "sink.log");
    // Returning only once the port accepts connections lets a caller connect, or start a relay to
    // it, right away.
    process_->waitUntil([this] { return accepts("127.0.0.1", port_); }, "the SMTP sink");
}

// Defined here, where ChildProcess is complete. The process member is declared last, so it is
// destroyed before the folder it uses.
SMTPSink::~SMTPSink() = default;

// Appends one line per call, such as "DATA 451 4.7.1 Try again later", so earlier refusals stay in
// the file.
void SMTPSink::refuse(Phase phase, const std::string& reply) const
{
    std::ofstream(control(), std::ios::app) << phaseName(phase) << " " << reply << "\n";
}

// Removing a control file that was never written is no error.
void SMTPSink::clearRefusals() const
{
    fs::remove(control());
}

std::vector<SMTPSink::Message> SMTPSink::messages() const
{
    std::vector<fs::path> envelopes;
    for (const auto& entry : fs::directory_iterator(spool())) {
        if (entry.path().extension() == ".envelope") {
            envelopes.push_back(entry.path());
        }
    }
    // Directory iteration has no defined order; sorting by path supplies the order of the result.
    std::sort(envelopes.begin(), envelopes.end());
    std::vector<Message> result;
    for (const fs::path& envelope : envelopes) {
        Message message;
        std::istringstream lines(readFile(envelope));
        for (std::string line; std::getline(lines, line);) {
            const auto open = line.find('<');
            const auto close = line.rfind('>');
            if (open == std::string::npos || close == std::string::npos || close < open) {
                continue;
            }
            std::string address = line.substr(open + 1, close - open - 1);
            if (line.starts_with("MAIL FROM:")) {
                message.from = std::move(address);
            } else {
                message.recipients.push_back(std::move(address));
            }
        }
        fs::path content = envelope;
        message.content = readFile(content.replace_extension(".eml"));
        result.push_back(std::move(message));
    }
    return result;
}

// Looks before it checks the time, so even a zero timeout reads the spool once.
std::vector<SMTPSink::Message> SMTPSink::waitForMessages(std::size_t count, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        auto result = messages();
        if (result.size() >= count || std::chrono::steady_clock::now() >= deadline) {
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void SMTPSink::clearMessages() const
{
    for (const auto& entry : fs::directory_iterator(spool())) {
        fs::remove(entry.path());
    }
}

}  // namespace corvane::testing

#pragma once

#include "Platform/Clock.h"
#include "Providers/IMAP/IMAPClient.h"
#include "Providers/IMAP/IMAPIdleSession.h"
#include "Providers/IMAP/IMAPRecordMapping.h"
#include "Providers/IMAP/IMAPResponseWatch.h"
#include "Providers/IMAP/ServerEndpoint.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class IMAPConnection;

// The IMAP client over libetpan, for one endpoint. Certificates are always verified; the only
// trust that can be added is a test root through Options.
//
// Operations run one at a time (callers' threads queue on the client); disconnect() may come
// from any thread and interrupts the operation in progress.
class NetworkIMAPClient final : public IMAPClient {
public:
    struct Options {
        // For tests only: trust this PEM file's roots in place of the system store.
        std::optional<std::filesystem::path> trustRootFile;
        // The time limit of a command without progress; at least 20 s outside tests.
        std::chrono::milliseconds commandTimeout = std::chrono::seconds(30);
        IMAPResponseWatch::Limits limits;
        IMAPIdleSession::Settings idle;
        // Text for a body whose plain-text part is blank and that has HTML; unset, the HTML's
        // readable text (HTMLText::plainText), as the other providers derive it, so that such mail
        // has a text to search, quote and print.
        IMAPRecordMapping::PlainTextFromHTML plainTextFromHTML;
        // Stamps appended messages.
        const Clock* clock = &SystemClock::shared();
    };

    // No I/O.
    NetworkIMAPClient(ServerEndpoint endpoint, Options options);
    ~NetworkIMAPClient() override;
    NetworkIMAPClient(const NetworkIMAPClient&) = delete;
    NetworkIMAPClient& operator=(const NetworkIMAPClient&) = delete;

    void connect(const MailCredentials& credentials, std::stop_token stop = {}) override;
    void disconnect() noexcept override;

    bool supportsCondStore() const override;
    bool supportsQResync() const override;
    bool supportsMove() const override;

    std::vector<IMAPFolder> listFolders(std::stop_token stop = {}) override;
    IMAPSelection select(const std::string& path, bool condStore, std::stop_token stop = {}) override;
    IMAPResync selectResync(
        const std::string& path, std::uint32_t uidValidity, std::uint64_t modSeq, std::stop_token stop = {}) override;
    std::vector<std::uint32_t> allUIDs(std::stop_token stop = {}) override;
    std::vector<IMAPHeader> headers(const std::vector<std::uint32_t>& uids, std::stop_token stop = {}) override;
    std::map<std::uint32_t, IMAPFlags> flags(const std::vector<std::uint32_t>& uids,
        std::optional<std::uint64_t> changedSince, std::stop_token stop = {}) override;
    IMAPBody body(std::uint32_t uid, std::stop_token stop = {}) override;
    void store(std::uint32_t uid, std::optional<bool> seen, std::optional<bool> flagged, std::optional<bool> answered,
        std::stop_token stop = {}) override;
    void append(const std::string& path, const Bytes& message, bool seen, std::stop_token stop = {}) override;
    void appendDraft(const std::string& path, const Bytes& message, std::stop_token stop = {}) override;
    void remove(const std::vector<std::uint32_t>& uids, std::stop_token stop = {}) override;
    std::optional<CopyUID> move(std::uint32_t uid, const std::string& destination, std::stop_token stop = {}) override;
    void createFolder(const std::string& path, std::stop_token stop = {}) override;
    void renameFolder(const std::string& from, const std::string& to, std::stop_token stop = {}) override;
    void deleteFolder(const std::string& path, std::stop_token stop = {}) override;
    std::vector<std::uint32_t> search(const std::string& messageIdHeader, std::stop_token stop = {}) override;
    std::unique_ptr<IMAPIdleEvents> idle(const std::string& path, std::stop_token stop = {}) override;

private:
    struct Capabilities {
        bool condStore = false;
        bool qresync = false;
        bool move = false;
    };

    // Runs `operation` on the open connection, one at a time; without one, unreachable.
    template <class Operation>
    auto withConnection(std::stop_token stop, Operation operation);
    std::unique_ptr<IMAPConnection> openConnection(const MailCredentials& credentials, std::stop_token stop) const;
    void enableResyncExtensions(IMAPConnection& connection) const;
    std::vector<IMAPHeader> fetchHeaders(IMAPConnection& connection, const std::vector<std::uint32_t>& uids) const;
    void appendMessage(const std::string& path, const Bytes& message, bool seen, bool draft, std::stop_token stop);

    const ServerEndpoint endpoint_;
    const Options options_;

    // Held for a whole operation, so one runs at a time on the connection.
    std::mutex operationMutex_;
    // Guards the fields below; never held across I/O.
    mutable std::mutex stateMutex_;
    std::unique_ptr<IMAPConnection> connection_;
    Capabilities capabilities_;
    std::optional<MailCredentials> credentials_;
    std::vector<std::shared_ptr<IMAPIdleSession>> idleSessions_;
};

}  // namespace corvane

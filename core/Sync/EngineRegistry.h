#pragma once

#include "Providers/AccountSyncEngine.h"
#include "Providers/IMAP/IMAPAccounts.h"
#include "Providers/IMAP/KnownProvider.h"
#include "Security/KeychainStore.h"
#include "Storage/MailStore.h"
#include "Sync/ProviderEngines.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace corvane {

// The engines of one opened database, one per account: built on first use from the account's
// stored row, server settings and keychain login, kept until the account is re-added or removed,
// and handed to every caller (the coordinator, folder commands, body and attachment fetches).
//
// Every function may be called from any thread. The map sits behind a mutex that is never held
// while an engine is built or closed or the store is read.
class EngineRegistry {
public:
    // Runs on the thread that built the engine, after it was cached.
    using Built = std::function<void(std::int64_t accountId)>;

    // The SMTP host of Gmail, which files sent mail itself.
    static constexpr std::string_view gmailSubmissionHost = knownProviderHosts(KnownProvider::gmail).smtp;

    // Builds nothing yet. `keychain` holds the IMAP passwords.
    EngineRegistry(MailStore store, KeychainStore keychain, ProviderEngines::Builder build, Built built = {});
    EngineRegistry(const EngineRegistry&) = delete;
    EngineRegistry& operator=(const EngineRegistry&) = delete;

    // The account's engine, built and cached on first use. Nothing for an unknown account, one
    // whose row or server settings cannot be read, one the builder has no engine for, and after
    // shutdown(); then nothing is cached and the next call tries again. Two threads asking at once
    // get the same engine. Reads the store: not on the GUI thread.
    std::shared_ptr<AccountSyncEngine> engine(std::int64_t accountId);
    // The cached engine, or nothing; builds nothing and reads nothing, so the GUI thread may ask.
    std::shared_ptr<AccountSyncEngine> cachedEngine(std::int64_t accountId) const;
    // Takes the account's engine out of the cache first, so no caller gets it while it closes, then
    // closes it: blocks until its operation in progress has finished.
    void drop(std::int64_t accountId);
    // Lets go of every engine without closing it and builds none afterwards.
    void shutdown();

    // The stored settings of an IMAP or iCloud account; nothing when the account or its server row
    // is missing, cannot be read (logged) or holds a port out of range. One short read.
    std::optional<IMAPAccounts::Settings> serverSettings(std::int64_t accountId) const;

private:
    std::shared_ptr<AccountSyncEngine> build(std::int64_t accountId) const;

    const MailStore store_;
    const KeychainStore keychain_;
    const ProviderEngines::Builder build_;
    const Built built_;

    mutable std::mutex mutex_;
    std::map<std::int64_t, std::shared_ptr<AccountSyncEngine>> engines_;
    std::atomic<bool> shutDown_ = false;
};

}  // namespace corvane

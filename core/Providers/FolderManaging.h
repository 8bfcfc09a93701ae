#pragma once

#include "CoreModel/Mailbox.h"

#include <optional>
#include <stop_token>
#include <string>

namespace corvane {

// Folder management that an account's engine may offer beside its sync interface, reached through
// AccountSyncEngine::folderManagement(); the application offers no folder commands without it.
//
// Every operation blocks (run it on a worker thread, never the GUI thread) and, in order:
// validates with FolderRules for the engine's own account, throwing FolderError before any
// server request; works with the clean name the check returns; changes the server; refreshes
// the account's folder list through the store, and returns only after that refresh. Failures
// after the check are the engine's own errors; the store may then lag the server until the
// next successful refresh. An engine runs one of these operations at a time. Each takes the
// caller's stop token last: once a stop is requested it returns promptly by throwing
// CancellationError, and what it had already changed on the server stays changed.
class FolderManaging {
public:
    virtual ~FolderManaging() = default;

    // `name` as typed; no parent means the top level of the account.
    virtual void createFolder(const std::string& name, const std::optional<Mailbox>& parent, std::stop_token stop) = 0;
    // `name` as typed.
    virtual void renameFolder(const Mailbox& folder, const std::string& name, std::stop_token stop) = 0;
    // No parent means the top level of the account.
    virtual void moveFolder(const Mailbox& folder, const std::optional<Mailbox>& parent, std::stop_token stop) = 0;
    // The folder goes with all its subfolders.
    virtual void deleteFolder(const Mailbox& folder, std::stop_token stop) = 0;
};

}  // namespace corvane

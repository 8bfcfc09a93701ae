#pragma once

#include "CoreModel/Mailbox.h"

#include <optional>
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
// next successful refresh. An engine runs one of these operations at a time.
class FolderManaging {
public:
    virtual ~FolderManaging() = default;

    // `name` as typed; no parent means the top level of the account.
    virtual void createFolder(const std::string& name, const std::optional<Mailbox>& parent) = 0;
    // `name` as typed.
    virtual void renameFolder(const Mailbox& folder, const std::string& name) = 0;
    // No parent means the top level of the account.
    virtual void moveFolder(const Mailbox& folder, const std::optional<Mailbox>& parent) = 0;
    // The folder goes with all its subfolders.
    virtual void deleteFolder(const Mailbox& folder) = 0;
};

}  // namespace corvane

// Folder management of the application model: favourites, permissions, the four folder
// operations through the account's engine, the delete confirmation and drops.
#include "App/AppModel.h"

#include "App/DragPayload.h"
#include "CoreModel/MailboxRole.h"
#include "Folders/FolderError.h"
#include "Folders/FolderRules.h"
#include "Folders/FolderStore.h"
#include "Platform/Log.h"
#include "Providers/AccountSyncEngine.h"
#include "Providers/FolderManaging.h"
#include "Sync/ActionFailure.h"

#include <QPointer>

#include <string>
#include <utility>

namespace corvane {

namespace {

// The path of the folder's parent level: "Projects" for "Projects/2024", "" at the top level.
std::string parentPath(const std::string& path)
{
    // Empty pieces are dropped, so doubled or trailing slashes do not count as levels:
    // "Projects//2024/" gives "Projects".
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // A start equal to the size is allowed and yields an empty piece: for "A/" the second round
    // has start 2 and end 2, adds nothing, and the next start of 3 ends the loop.
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start) {
            pieces.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    // An empty path has no piece to remove, and pop_back on an empty vector is undefined.
    if (!pieces.empty()) {
        pieces.pop_back();
    }
    std::string joined;
    for (const std::string& piece : pieces) {
        joined += (joined.empty() ? "" : "/") + piece;
    }
    return joined;
}

// A null engine counts as one that cannot manage folders, so callers need no check of their own.
bool managesFolders(const std::shared_ptr<AccountSyncEngine>& engine)
{
    return engine && engine->folderManagement() != nullptr;
}

}  // namespace

// Follows the order of the account trees and of the mailboxes inside them, and returns copies that
// outlast a reload of the trees.
std::vector<Mailbox> AppModel::favorites() const
{
    std::vector<Mailbox> favorites;
    for (const AccountTree& tree : accountTrees_) {
        for (const Mailbox& mailbox : tree.mailboxes) {
            if (mailbox.isFavorite) {
                favorites.push_back(mailbox);
            }
        }
    }
    return favorites;
}

std::optional<Account> AppModel::account(std::int64_t id) const
{
    for (const AccountTree& tree : accountTrees_) {
        if (tree.account.id == id) {
            return tree.account;
        }
    }
    return std::nullopt;
}

// Looks in the loaded trees and not in the database, so an id that is stored but not loaded gives
// nothing.
std::optional<Mailbox> AppModel::loadedMailbox(std::int64_t id) const
{
    for (const AccountTree& tree : accountTrees_) {
        for (const Mailbox& mailbox : tree.mailboxes) {
            if (mailbox.id == id) {
                return mailbox;
            }
        }
    }
    return std::nullopt;
}

// The new value is the opposite of the one in the caller's copy, not of the stored one: two calls
// with the same unmarked copy both store true. The write runs on the folder worker, and a failure
// is logged without being shown.
void AppModel::toggleFavorite(const Mailbox& mailbox)
{
    const MailStore* store = readyStore();
    if (!mailbox.id || !store) {
        return;
    }
    folderWork_.post([store = *store, id = *mailbox.id, favorite = !mailbox.isFavorite](std::stop_token) {
        try {
            FolderStore(store).setFavorite(id, favorite);
        } catch (...) {
            Log::warning("app", "Favoritmarkeringen kunde inte sparas: " + Log::describe(std::current_exception()));
        }
    });
}

// The account of the selected mailbox, or else the first account. A selection that names no
// mailbox, or one that is not loaded, also ends at the first account.
std::optional<std::int64_t> AppModel::folderAccountId() const
{
    if (selection_) {
        if (const std::optional<std::int64_t> id = selection_->mailboxId()) {
            if (const std::optional<Mailbox> mailbox = loadedMailbox(*id)) {
                return mailbox->accountId;
            }
        }
    }
    if (accountTrees_.empty()) {
        return std::nullopt;
    }
    return accountTrees_.front().id();
}

// The places a folder may move to within its own account. For "Projects/2024" the list leaves out
// the folder itself, everything below it, its present parent "Projects" and mailboxes that cannot
// hold folders. handleDrop tests its target against this same list.
std::vector<Mailbox> AppModel::folderParents(const Mailbox& folder) const
{
    const std::optional<Account> owner = account(folder.accountId);
    if (!owner) {
        return {};
    }
    const std::string currentParent = parentPath(folder.path);
    for (const AccountTree& tree : accountTrees_) {
        if (tree.account.id != folder.accountId) {
            continue;
        }
        std::vector<Mailbox> parents;
        for (const Mailbox& candidate : tree.mailboxes) {
            // The added slash keeps siblings with a shared prefix: "Projects/2024/Q1" lies below
            // "Projects/2024", but "Projects/2024b" does not.
            if (candidate.id == folder.id || candidate.path.starts_with(folder.path + "/")
                || !FolderRules::canContainFolders(candidate, owner->kind) || candidate.path == currentParent) {
                continue;
            }
            parents.push_back(candidate);
        }
        return parents;
    }
    return {};
}

// The order matters: mail_ is tested before it is used to look up the engine. An account whose
// engine lookup gives null is reported as not manageable.
bool AppModel::canManage(const Mailbox& mailbox) const
{
    return FolderRules::isManageable(mailbox) && mail_ && managesFolders(mail_->engine(mailbox.accountId));
}

// Asks about the mailbox as a container, so unlike canManage it does not require that the mailbox
// itself can be renamed or deleted.
bool AppModel::canCreateSubfolder(const Mailbox& mailbox) const
{
    const std::optional<Account> owner = account(mailbox.accountId);
    return owner && mail_ && managesFolders(mail_->engine(mailbox.accountId))
        && FolderRules::canContainFolders(mailbox, owner->kind);
}

// The shared path of create, rename, move and delete. It checks what can be known at once, marks
// the model busy, runs the operation on the folder worker and brings the outcome back to the
// model's thread. The operation runs after this call has returned, so it must own what it
// captures.
void AppModel::runFolder(std::int64_t accountId, std::function<void(FolderManaging&, std::stop_token)> operation)
{
    if (!mail_) {
        setFolderError(qtTrId("folders.error.unavailable"));
        return;
    }
    // A built engine answers now; one not built yet is built on the worker, where the store may be read.
    std::shared_ptr<AccountSyncEngine> built = mail_->engine(accountId);
    // A missing engine is not refused here, because the worker may still be able to build it.
    if (built && !managesFolders(built)) {
        setFolderError(qtTrId("folders.error.unavailable"));
        return;
    }
    // Set before the work is posted, so that the queued completion, which clears it, cannot come
    // first.
    setFolderBusy(true);
    QPointer<MailService> mail(mail_);
    folderWork_.post([this, mail, accountId, built, operation = std::move(operation)](std::stop_token stop) {
        std::shared_ptr<AccountSyncEngine> engine = built;
        // Stays empty on success. The two ways to fail, no folder management and an exception,
        // both fill it with a text for the user.
        std::optional<QString> failure;
        try {
            if (!engine) {
                // The service outlives this queue: shutdown() cancels the queue first.
                engine = mail ? mail->resolveEngine(accountId) : nullptr;
            }
            if (FolderManaging* folders = engine ? engine->folderManagement() : nullptr) {
                operation(*folders, stop);
            } else {
                failure = qtTrId("folders.error.unavailable");
            }
        } catch (...) {
            Log::warning("app", "Mappåtgärden misslyckades: " + MailService::code(std::current_exception()));
            failure = folderMessage(std::current_exception());
        }
        // Model state is changed on the model's own thread, not on the worker. With this as the
        // context object, Qt drops the call if the model is destroyed before it is delivered.
        QMetaObject::invokeMethod(
            this,
            [this, failure] {
                // The error is set before busy is cleared, so code that reacts to the end of the
                // work already finds the message.
                if (failure) {
                    setFolderError(failure);
                }
                setFolderBusy(false);
            },
            Qt::QueuedConnection);
    });
}

// Rethrows the error to learn its type. The listed folder errors have texts of their own; all
// others, and a null pointer, go on to the general classification below.
QString AppModel::folderMessage(std::exception_ptr error)
{
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const FolderError& folderError) {
        switch (folderError.kind()) {
        case FolderError::Case::invalidName:
            return qtTrId("folders.error.invalidName");
        case FolderError::Case::duplicate:
            return qtTrId("folders.error.duplicate");
        case FolderError::Case::notManageable:
            return qtTrId("folders.error.notManageable");
        case FolderError::Case::invalidParent:
            return qtTrId("folders.error.invalidParent");
        }
    } catch (...) {
    }
    // A transient failure is worded as being offline, any other as a refusal by the server.
    return ActionFailure::classify(error) == ActionFailure::Kind::transient ? qtTrId("folders.error.offline")
                                                                            : qtTrId("folders.error.server");
}

void AppModel::createFolder(std::int64_t accountId, const QString& name, const std::optional<Mailbox>& parent)
{
    // The name is converted and the parent copied into the operation, because the caller's
    // references may be gone when the worker runs it.
    runFolder(accountId, [name = name.toStdString(), parent](FolderManaging& engine, std::stop_token stop) {
        engine.createFolder(name, parent, stop);
    });
}

void AppModel::renameFolder(const Mailbox& folder, const QString& name)
{
    runFolder(folder.accountId, [folder, name = name.toStdString()](FolderManaging& engine, std::stop_token stop) {
        engine.renameFolder(folder, name, stop);
    });
}

void AppModel::moveFolder(const Mailbox& folder, const std::optional<Mailbox>& parent)
{
    runFolder(folder.accountId,
        [folder, parent](FolderManaging& engine, std::stop_token stop) { engine.moveFolder(folder, parent, stop); });
}

// First half of a deletion: counts the folder's content on the worker, then either deletes at once
// or stores a pending deletion to be confirmed.
void AppModel::requestDeleteFolder(const Mailbox& folder)
{
    const MailStore* store = readyStore();
    if (!store || !canManage(folder)) {
        return;
    }
    // Read now, on the GUI thread, where the decision is made after the count comes back.
    const bool confirmEmpty = environment_.userDefault(QStringLiteral("confirmEmptyFolderDelete")).toBool();
    folderWork_.post([this, store = *store, folder, confirmEmpty](std::stop_token) {
        FolderStore::FolderContent content;
        try {
            content = FolderStore(store).folderContent(folder);
        } catch (...) {
            Log::warning("app", "Mappens innehåll kunde inte läsas: " + Log::describe(std::current_exception()));
            // Without a count there is neither a question nor a deletion.
            return;
        }
        QMetaObject::invokeMethod(
            this,
            [this, folder, content, confirmEmpty] {
                // With no messages, no subfolders and the setting off, the folder goes without a
                // question. One subfolder, or the setting turned on, is enough to ask.
                if (content.messages < 1 && content.subfolders < 1 && !confirmEmpty) {
                    deleteFolder(folder);
                    return;
                }
                // Nothing is deleted on this path; the counts are kept for the confirmation.
                setPendingFolderDeletion(FolderDeletion{.mailbox = folder,
                    .messages = content.messages,
                    .subfolders = content.subfolders,
                    .isLabel = folder.isLabel});
            },
            Qt::QueuedConnection);
    });
}

void AppModel::deleteFolder(const Mailbox& folder)
{
    // The id is tested first because two empty optionals compare equal: a folder without an id
    // would otherwise match a selection that names no mailbox. The view moves away before the
    // deletion starts and stays moved if it fails.
    if (selection_ && folder.id && selection_->mailboxId() == folder.id) {
        setSelection(MailboxSelection::unifiedInbox());
    }
    runFolder(folder.accountId,
        [folder](FolderManaging& engine, std::stop_token stop) { engine.deleteFolder(folder, stop); });
}

// Takes the first text that it can act on and ignores the rest. Messages need a target mailbox,
// while a folder may also be dropped without one; accountId is the account the folder must belong
// to.
bool AppModel::handleDrop(const QStringList& texts, const std::optional<Mailbox>& target, std::int64_t accountId)
{
    for (const QString& text : texts) {
        if (const std::optional<std::vector<std::int64_t>> ids = DragPayload::messageIds(text)) {
            if (!target) {
                continue;
            }
            // True when at least one message was handed on; messages of another account are left
            // out by move.
            return target->id && move(*ids, *target->id) > 0;
        }
        if (!DragPayload::isFolder(text)) {
            continue;
        }
        const std::optional<std::int64_t> folderId = DragPayload::folderId(text);
        if (!folderId) {
            continue;
        }
        const std::optional<Mailbox> folder = loadedMailbox(*folderId);
        // Only the user's own folders move, whatever another application put in the text.
        if (!folder || folder->accountId != accountId || !FolderRules::isManageable(*folder)) {
            continue;
        }
        if (target) {
            bool allowed = false;
            // A drop on the folder itself, on one of its descendants or on its present parent is
            // not in the list, so it is refused and no later text is tried.
            for (const Mailbox& parent : folderParents(*folder)) {
                allowed = allowed || (parent.id && parent.id == target->id);
            }
            if (!allowed) {
                return false;
            }
        }
        moveFolder(*folder, target);
        // Means that the move was handed to runFolder, not that it succeeded; a failure arrives
        // later as the folder error.
        return true;
    }
    return false;
}

void AppModel::waitForFolderWork()
{
    // Covers the worker's part. Completions it has queued for the model's thread still need that
    // thread's event loop to run.
    folderWork_.waitUntilIdle();
}

}  // namespace corvane

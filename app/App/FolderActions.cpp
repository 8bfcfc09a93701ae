/*
 * Carries out the user's folder commands: marking favourites, creating, renaming, moving and
 * deleting folders, and taking drops. Server operations go through runFolder(), which sets the
 * busy state, runs the operation on the worker against the account's folder manager, and comes
 * back by a queued call that records an error, if there was one, and ends the busy state. A
 * deletion that may need confirming starts in requestDeleteFolder(), which counts the folder's
 * content first. Sidebar and selection are read on the GUI thread, and jobs work on copies.
 * shutdown() must run before the mail service goes.
 */
#include "App/FolderActions.h"

#include "App/AppContext.h"
#include "App/DragPayload.h"
#include "App/FieldAssignment.h"
#include "App/ListSelection.h"
#include "App/MailService.h"
#include "App/MessageActions.h"
#include "App/Settings/ChoicePreference.h"
#include "App/SidebarState.h"
#include "Folders/FolderError.h"
#include "Folders/FolderRules.h"
#include "Folders/FolderStore.h"
#include "Platform/Log.h"
#include "Providers/FolderManaging.h"
#include "Storage/MailStore.h"
#include "Sync/ActionFailure.h"

#include <QPointer>

#include <string>
#include <utility>

namespace corvane {

namespace {

// The path of the folder's parent level: "Projects" for "Projects/2024", "" at the top level.
std::string parentPath(const std::string& path)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // Empty pieces are skipped, so stray slashes do not matter: "/Projects//2024/" gives
    // "Projects". At the last piece end is path.size(), which puts start past the limit and ends
    // the loop.
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start) {
            pieces.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    if (!pieces.empty()) {
        pieces.pop_back();
    }
    std::string joined;
    for (const std::string& piece : pieces) {
        joined += (joined.empty() ? "" : "/") + piece;
    }
    return joined;
}

}  // namespace

FolderActions::FolderActions(
    AppContext& context, ListSelection& list, const SidebarState& sidebar, MessageActions& messages, QObject* parent)
    : QObject(parent)
    , context_(context)
    , list_(list)
    , sidebar_(sidebar)
    , messages_(messages)
{
}

FolderActions::~FolderActions()
{
    shutdown();
}

void FolderActions::shutdown()
{
    work_.cancel();
}

void FolderActions::waitForFolderWork()
{
    work_.waitUntilIdle();
}

void FolderActions::toggleFavorite(const Mailbox& mailbox)
{
    const MailStore* store = context_.state().store();
    if (!mailbox.id || !store) {
        return;
    }
    // Captures the id and the wanted value, not a "toggle", so the result depends on what the user
    // saw when clicking. A failure is only logged and does not reach folderError_.
    work_.post([store = *store, id = *mailbox.id, favorite = !mailbox.isFavorite](std::stop_token) {
        try {
            FolderStore(store).setFavorite(id, favorite);
        } catch (...) {
            Log::warning("app", "Favoritmarkeringen kunde inte sparas: " + Log::describe(std::current_exception()));
        }
    });
}

std::optional<std::int64_t> FolderActions::folderAccountId() const
{
    // Falls back to the first account in the sidebar when no mailbox is selected or the selected
    // one is unknown there.
    if (const std::optional<std::int64_t> id = list_.selectedMailboxId()) {
        if (const std::optional<Mailbox> mailbox = sidebar_.mailbox(*id)) {
            return mailbox->accountId;
        }
    }
    const std::vector<AccountTree>& trees = sidebar_.accountTrees();
    if (trees.empty()) {
        return std::nullopt;
    }
    return trees.front().id();
}

std::vector<Mailbox> FolderActions::folderParents(const Mailbox& folder) const
{
    // The account's kind decides which folders may contain others, so an unknown account offers no
    // parents.
    const std::optional<Account> owner = sidebar_.account(folder.accountId);
    if (!owner) {
        return {};
    }
    const std::string currentParent = parentPath(folder.path);
    for (const AccountTree& tree : sidebar_.accountTrees()) {
        if (tree.account.id != folder.accountId) {
            continue;
        }
        std::vector<Mailbox> parents;
        for (const Mailbox& candidate : tree.mailboxes) {
            // Leaves out the folder itself, its descendants, which would make a loop, and its
            // present parent, where a move would change nothing. The added slash matters: moving
            // "Work" excludes "Work/2024" but not "Workshop".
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

bool FolderActions::managesFolders(std::int64_t accountId) const
{
    MailService* mail = context_.mail();
    return mail && mail->managesFolders(accountId);
}

bool FolderActions::canManage(const Mailbox& mailbox) const
{
    // Two separate conditions: the folder must be of a kind the user may change, and its account
    // must support managing folders.
    return FolderRules::isManageable(mailbox) && managesFolders(mailbox.accountId);
}

bool FolderActions::canCreateSubfolder(const Mailbox& mailbox) const
{
    const std::optional<Account> owner = sidebar_.account(mailbox.accountId);
    return owner && managesFolders(mailbox.accountId) && FolderRules::canContainFolders(mailbox, owner->kind);
}

void FolderActions::runFolder(std::int64_t accountId, std::function<void(FolderManaging&, std::stop_token)> operation)
{
    MailService* mail = context_.mail();
    if (!mail) {
        // Reported at once, without touching the busy state, as no job will be posted to end it.
        setFolderError(qtTrId("folders.error.unavailable"));
        return;
    }
    // Set before posting, so the view shows the work from the moment of the command and not from
    // when the worker gets to it.
    setFolderBusy(true);
    QPointer<MailService> service(mail);
    work_.post([this, service, accountId, operation = std::move(operation)](std::stop_token stop) {
        // Filled on the worker but applied on the GUI thread, where the fields and their signals
        // belong.
        std::optional<QString> failure;
        try {
            // The service outlives this worker: the model stops it before the service.
            const std::shared_ptr<FolderManaging> folders = service ? service->folderManager(accountId) : nullptr;
            // A missing manager is treated like a missing service: the operation is not run and
            // the user gets the same message.
            if (folders) {
                operation(*folders, stop);
            } else {
                failure = qtTrId("folders.error.unavailable");
            }
        } catch (...) {
            Log::warning("app", "Mappåtgärden misslyckades: " + MailService::code(std::current_exception()));
            failure = folderMessage(std::current_exception());
        }
        QMetaObject::invokeMethod(
            this,
            [this, failure] {
                // The error is set before the busy state ends, so whoever reacts to the latter
                // already sees the outcome. Success leaves an earlier error in place.
                if (failure) {
                    setFolderError(failure);
                }
                setFolderBusy(false);
            },
            Qt::QueuedConnection);
    });
}

bool FolderActions::isValidName(const QString& name)
{
    return FolderRules::cleanName(name.toStdString()).has_value();
}

QString FolderActions::folderMessage(std::exception_ptr error)
{
    try {
        // Rethrowing a null pointer is not allowed, so that case goes straight to the
        // classification at the end.
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const FolderError& folderError) {
        // These kinds concern the user's own request and have a text each; anything else is told
        // apart only as a passing failure or a server one.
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
    return ActionFailure::classify(error) == ActionFailure::Kind::transient ? qtTrId("folders.error.offline")
                                                                            : qtTrId("folders.error.server");
}

void FolderActions::createFolder(std::int64_t accountId, const QString& name, const std::optional<Mailbox>& parent)
{
    // Name and parent are captured by value because the operation runs on the worker after this
    // call has returned.
    runFolder(accountId, [name = name.toStdString(), parent](FolderManaging& engine, std::stop_token stop) {
        engine.createFolder(name, parent, stop);
    });
}

void FolderActions::renameFolder(const Mailbox& folder, const QString& name)
{
    runFolder(folder.accountId, [folder, name = name.toStdString()](FolderManaging& engine, std::stop_token stop) {
        engine.renameFolder(folder, name, stop);
    });
}

void FolderActions::moveFolder(const Mailbox& folder, const std::optional<Mailbox>& parent)
{
    runFolder(folder.accountId,
        [folder, parent](FolderManaging& engine, std::stop_token stop) { engine.moveFolder(folder, parent, stop); });
}

void FolderActions::requestDeleteFolder(const Mailbox& folder)
{
    const MailStore* store = context_.state().store();
    // Checked before the content is counted, so a folder that may not be changed never reaches the
    // question or the deletion.
    if (!store || !canManage(folder)) {
        return;
    }
    // Read now, on the GUI thread, where the decision is made after the count comes back.
    const bool confirmEmpty
        = MailPreferences::flag(context_.userDefault(QString::fromLatin1(MailPreferences::confirmEmptyDeleteKey)));
    work_.post([this, store = *store, folder, confirmEmpty](std::stop_token) {
        FolderStore::FolderContent content;
        try {
            content = FolderStore(store).folderContent(folder);
        } catch (...) {
            // Without a count nothing is deleted and no question is asked; the request simply
            // ends.
            Log::warning("app", "Mappens innehåll kunde inte läsas: " + Log::describe(std::current_exception()));
            return;
        }
        // Back to the GUI thread, since both outcomes touch state that lives there: the list's
        // selection or the pending question.
        QMetaObject::invokeMethod(
            this,
            [this, folder, content, confirmEmpty] {
                // With 0 messages, 0 subfolders and confirmEmpty off the folder goes at once. A
                // single message or subfolder, or the preference being on, leaves a pending
                // deletion for the view to confirm.
                if (content.messages < 1 && content.subfolders < 1 && !confirmEmpty) {
                    deleteFolder(folder);
                    return;
                }
                setPendingFolderDeletion(FolderDeletion{.mailbox = folder,
                    .messages = content.messages,
                    .subfolders = content.subfolders,
                    .isLabel = folder.isLabel});
            },
            Qt::QueuedConnection);
    });
}

void FolderActions::deleteFolder(const Mailbox& folder)
{
    // The id is tested first because two empty optionals compare equal: without it, a folder
    // lacking an id would match when nothing is selected. The selection moves away before the
    // deletion starts, so the list does not stay on a vanishing folder.
    if (folder.id && list_.selectedMailboxId() == folder.id) {
        list_.setSelection(MailboxSelection::unifiedInbox());
    }
    runFolder(folder.accountId,
        [folder](FolderManaging& engine, std::stop_token stop) { engine.deleteFolder(folder, stop); });
}

bool FolderActions::handleDrop(const QStringList& texts, const std::optional<Mailbox>& target, std::int64_t accountId)
{
    // Goes through the texts until one settles the drop; those that do not apply are passed over,
    // and false means nothing was accepted.
    for (const QString& text : texts) {
        if (const std::optional<std::vector<std::int64_t>> ids = DragPayload::messageIds(text)) {
            // Messages need a folder to land in, so without a target the next text is tried.
            if (!target) {
                continue;
            }
            // Accepted only if at least one message was really moved, so a message text with no
            // valid ids is refused.
            return target->id && messages_.move(list_.rows(*ids), *target->id) > 0;
        }
        if (!DragPayload::isFolder(text)) {
            continue;
        }
        const std::optional<std::int64_t> folderId = DragPayload::folderId(text);
        if (!folderId) {
            continue;
        }
        const std::optional<Mailbox> folder = sidebar_.mailbox(*folderId);
        // Only the user's own folders move, whatever another application put in the text.
        if (!folder || folder->accountId != accountId || !FolderRules::isManageable(*folder)) {
            continue;
        }
        // With a target, the drop obeys the same rules as the list of possible parents. Without
        // one, the folder is moved with no parent, that is to the top level.
        if (target) {
            bool allowed = false;
            for (const Mailbox& parent : folderParents(*folder)) {
                allowed = allowed || (parent.id && parent.id == target->id);
            }
            // A forbidden target ends the drop; later texts are not tried.
            if (!allowed) {
                return false;
            }
        }
        moveFolder(*folder, target);
        // Means that the move was handed over, not that it has succeeded; a failure shows up later
        // through folderError_.
        return true;
    }
    return false;
}

void FolderActions::setFolderSheet(std::optional<FolderSheet> sheet)
{
    // The signal follows the assignment, so a slot that reads the field finds the new value.
    if (assign(folderSheet_, std::move(sheet))) {
        emit folderSheetChanged();
    }
}

void FolderActions::setPendingFolderDeletion(std::optional<FolderDeletion> deletion)
{
    if (assign(pendingFolderDeletion_, std::move(deletion))) {
        emit pendingFolderDeletionChanged();
    }
}

void FolderActions::setFolderError(std::optional<QString> error)
{
    if (assign(folderError_, std::move(error))) {
        emit folderErrorChanged();
    }
}

void FolderActions::setFolderBusy(bool busy)
{
    if (assign(folderBusy_, busy)) {
        emit folderBusyChanged();
    }
}

}  // namespace corvane

#pragma once

#include "App/FolderSheet.h"
#include "App/WorkQueue.h"
#include "CoreModel/Mailbox.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace corvane {

class AppContext;
class FolderManaging;
class ListSelection;
class MessageActions;
class SidebarState;

// Folder management: favourites, what may be done with a folder, the four folder operations
// through the account's engine, the delete confirmation, the name sheet, drops on the sidebar,
// and the error of the last failed operation. Nothing here waits: store reads and writes and the
// engines' folder operations run on its own worker, one at a time in the order given, and a
// failure ends up in folderError.
//
// A field whose type compares equal signals only when a new value differs. GUI thread only.
class FolderActions : public QObject {
    Q_OBJECT

public:
    FolderActions(AppContext& context, ListSelection& list, const SidebarState& sidebar, MessageActions& messages,
        QObject* parent = nullptr);
    // shutdown().
    ~FolderActions() override;

    // Stops the worker: the operation under way is asked to stop, those queued are dropped.
    void shutdown();
    // Blocks until the work queued before the call has finished. For tests.
    void waitForFolderWork();

    // Flips the stored favourite mark of the mailbox as given; a store error is ignored.
    void toggleFavorite(const Mailbox& mailbox);
    // The account a new top-level folder goes to: that of the selected mailbox, else the first.
    std::optional<std::int64_t> folderAccountId() const;
    // The mailboxes the folder may move under, in stored order; the top level is not among them.
    std::vector<Mailbox> folderParents(const Mailbox& folder) const;
    // Whether the account's engine manages folders; false while there is none yet (the mail
    // service signals enginesChanged once one is built).
    bool managesFolders(std::int64_t accountId) const;
    bool canCreateSubfolder(const Mailbox& mailbox) const;
    // Whether rename, move and delete apply.
    bool canManage(const Mailbox& mailbox) const;
    // Names go on as typed; the engine's folder rules clean and check them.
    void createFolder(std::int64_t accountId, const QString& name, const std::optional<Mailbox>& parent);
    void renameFolder(const Mailbox& folder, const QString& name);
    // No parent: the top level.
    void moveFolder(const Mailbox& folder, const std::optional<Mailbox>& parent);
    // Deletes an empty folder at once (unless "confirmEmptyFolderDelete"), else asks through
    // pendingFolderDeletion. Silent for a folder the user may not manage or a store error.
    void requestDeleteFolder(const Mailbox& folder);
    void deleteFolder(const Mailbox& folder);
    // Dropped texts tried in order; true when one was taken. Dropped messages are those the list
    // shows. No target: the account's top level.
    bool handleDrop(const QStringList& texts, const std::optional<Mailbox>& target, std::int64_t accountId);
    // Whether a name typed into the name sheet can be a folder's.
    static bool isValidName(const QString& name);
    // The localised text of a failed folder operation.
    static QString folderMessage(std::exception_ptr error);

    const std::optional<FolderSheet>& folderSheet() const noexcept { return folderSheet_; }
    const std::optional<FolderDeletion>& pendingFolderDeletion() const noexcept { return pendingFolderDeletion_; }
    const std::optional<QString>& folderError() const noexcept { return folderError_; }
    bool folderBusy() const noexcept { return folderBusy_; }
    void setFolderSheet(std::optional<FolderSheet> sheet);
    void setPendingFolderDeletion(std::optional<FolderDeletion> deletion);
    void setFolderError(std::optional<QString> error);

signals:
    void folderSheetChanged();
    void pendingFolderDeletionChanged();
    void folderErrorChanged();
    void folderBusyChanged();

private:
    void setFolderBusy(bool busy);
    // Runs the operation on the account's folder-managing engine on the worker.
    // The operation gets the worker's stop token, so shutdown() ends it promptly.
    void runFolder(std::int64_t accountId, std::function<void(FolderManaging&, std::stop_token)> operation);

    AppContext& context_;
    ListSelection& list_;
    const SidebarState& sidebar_;
    MessageActions& messages_;
    std::optional<FolderSheet> folderSheet_;
    std::optional<FolderDeletion> pendingFolderDeletion_;
    std::optional<QString> folderError_;
    bool folderBusy_ = false;
    // Folder operations block on servers and the store; one at a time keeps them in the order
    // the user gave them.
    WorkQueue work_{"mappkön", 1};
};

}  // namespace corvane

#pragma once

#include "App/WorkQueue.h"
#include "CoreModel/ComposeKind.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace corvane {

class AppContext;
class ListSelection;
class OpenDrafts;
class SidebarState;

// Starts every new message, reply, reply to all and forward (NewDraft) with the program's texts
// and the accounts' engines, on a worker of its own, and answers with the new draft's id on the
// GUI thread. The caller opens the compose window for it.
//
// Lives on the GUI thread; every member is called there. The mail service outlives its work:
// shutdown(), which the destructor calls, stops the worker and the model calls it before the
// service goes.
class DraftStarter : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(std::optional<std::int64_t>)>;

    // The accounts come from the sidebar, the preferred one from the list's view; a stored draft
    // makes the open drafts count again.
    DraftStarter(AppContext& context, const SidebarState& sidebar, const ListSelection& list, OpenDrafts& openDrafts,
        QObject* parent = nullptr);
    ~DraftStarter() override;

    // A new message (from the viewed account), reply, reply to all or forward of the parent.
    // `done` gets the draft's id, or nothing (at once while the store is not ready), and runs
    // while `receiver` exists (nothing for receiver means this starter alone).
    void newDraft(ComposeKind kind, std::optional<std::int64_t> parentId, QObject* receiver, Done done);
    // newDraft(), then the draft's compose window through the window-opening action; nothing
    // opens when no draft came or no action is set. With `openTemplatePicker` the new draft's id
    // becomes the template-picker request first, so its window opens the picker.
    void compose(ComposeKind kind, std::optional<std::int64_t> parentId, bool openTemplatePicker = false);
    // The draft whose compose window is to open its template picker; the window takes it once
    // (setting it to nothing) when it has opened that draft.
    std::optional<std::int64_t> openTemplatePickerForDraft() const noexcept { return openTemplatePickerForDraft_; }
    void setOpenTemplatePickerForDraft(std::optional<std::int64_t> draftId);
    // Set by the windows once they exist.
    void setOpenWindow(std::function<void(std::int64_t draftId)> open) { openWindow_ = std::move(open); }
    // The draft's compose window, brought forward when it is open; nothing while no action is set.
    void openWindow(std::int64_t draftId) const
    {
        if (openWindow_) {
            openWindow_(draftId);
        }
    }
    // A new empty folder for one draft's files; nothing without a data folder.
    std::optional<std::filesystem::path> newDraftDirectory() const;
    void shutdown();

private:
    AppContext& context_;
    const SidebarState& sidebar_;
    const ListSelection& list_;
    OpenDrafts& openDrafts_;
    std::function<void(std::int64_t)> openWindow_;
    std::optional<std::int64_t> openTemplatePickerForDraft_;
    // Two, so a forward waiting for its attachments does not hold up a new message.
    WorkQueue work_{"nya utkast", 2};
};

}  // namespace corvane

#pragma once

#include "App/WorkQueue.h"
#include "Compose/NewDraft.h"
#include "Storage/MailStore.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace corvane {

class MailService;

// Starts every new message, reply, reply to all and forward (NewDraft) with the program's texts
// and the accounts' engines, on a worker of its own, and answers with the new draft's id on the
// GUI thread. The caller opens the compose window for it.
//
// Lives on the GUI thread; every member is called there. The mail service outlives it:
// shutdown(), which the destructor calls, stops the worker before the service goes.
class DraftStarter : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(std::optional<std::int64_t>)>;

    DraftStarter(MailStore store, MailService& mail, std::optional<std::filesystem::path> dataDirectory,
        QObject* parent = nullptr);
    ~DraftStarter() override;

    // The request's data folder is this starter's. `done` runs while `receiver` exists (nothing
    // for receiver means this starter alone); draftCreated() comes first when a draft was stored.
    void newDraft(NewDraft::Request request, QObject* receiver, Done done);
    // A new empty folder for one draft's files; nothing without a data folder.
    std::optional<std::filesystem::path> newDraftDirectory() const;
    void shutdown();

    // The localised quote and forward headers, dates in the user's locale. Any thread.
    static NewDraft::Texts texts();

signals:
    void draftCreated(std::int64_t draftId);

private:
    MailStore store_;
    MailService& mail_;
    std::optional<std::filesystem::path> dataDirectory_;
    // Two, so a forward waiting for its attachments does not hold up a new message.
    WorkQueue work_{"nya utkast", 2};
};

}  // namespace corvane

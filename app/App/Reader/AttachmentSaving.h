#pragma once

#include "App/WorkQueue.h"
#include "Attachments/AttachmentExport.h"
#include "CoreModel/Attachment.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <variant>
#include <vector>

namespace corvane {

class AppContext;

// Saving the attachments of messages (after fetching the bodies that were never downloaded, which
// brings their attachment lists) or a chosen set of attachments into a folder the user picked.
// One job runs at a time; its state is what the save banner shows, until it is dismissed or the
// next save replaces it. Files go through the attachment export: never overwriting, quarantined,
// never executable.
//
// Lives on the GUI thread; every member is called there and changed() follows every change of
// the job. The job runs on the object's worker.
class AttachmentSaving : public QObject {
    Q_OBJECT

public:
    struct Preparing {
        friend bool operator==(const Preparing&, const Preparing&) = default;
    };
    struct Saving {
        AttachmentExport::Progress progress;
        friend bool operator==(const Saving&, const Saving&) = default;
    };
    struct Done {
        AttachmentExport::Result result;
        friend bool operator==(const Done&, const Done&) = default;
    };
    using Phase = std::variant<Preparing, Saving, Done>;

    struct Job {
        std::filesystem::path folder;
        Phase phase = Preparing{};
        // Subjects of messages whose body could not be fetched.
        std::vector<QString> unreachableMessages;
    };

    explicit AttachmentSaving(AppContext& context, QObject* parent = nullptr);
    // shutdown().
    ~AttachmentSaving() override;
    // Stops the job under way and joins the worker.
    void shutdown();

    // Nothing until the first save that had a database and a mail service.
    const Job* job() const noexcept { return job_.get(); }
    // A job is preparing or saving: a new save is refused.
    bool isBusy() const;

    // Both refuse while busy and return whether they started. Without a database or a mail service
    // nothing is saved and no job is shown.
    bool startSaveAll(std::vector<std::int64_t> messageIds, std::filesystem::path folder);
    bool startSave(std::vector<Attachment> attachments, std::filesystem::path folder);
    // Asks the job under way to stop; files saved until then stay.
    void cancel();
    // Clears a finished job; a running one stays.
    void dismiss();

    // Blocks until the job has run; its last changes are then posted to the GUI thread. For tests.
    void waitForWork() { work_.waitUntilIdle(); }

signals:
    void changed();

private:
    struct Run;
    bool start(std::shared_ptr<Run> run);
    void setPhase(std::uint64_t generation, Phase phase);

    AppContext& context_;
    std::unique_ptr<Job> job_;
    // Raised per job; changes posted by an earlier one are dropped.
    std::uint64_t generation_ = 0;
    std::stop_source stop_;
    WorkQueue work_{"spara bilagor", 1};
};

}  // namespace corvane

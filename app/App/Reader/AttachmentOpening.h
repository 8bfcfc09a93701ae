#pragma once

#include "App/WorkQueue.h"
#include "CoreModel/Attachment.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace corvane {

class MailService;
class ReaderContent;

// Previewing and saving one attachment of the message the reader shows: the preview gets a
// quarantined copy in the attachment cache, the save writes the bytes over the file the user chose
// (through a quarantined temporary file renamed into place). It keeps which attachment is being
// fetched and whether the last preview or save failed.
//
// Lives on the GUI thread; every member is called there. Writes run on its own worker.
class AttachmentOpening : public QObject {
    Q_OBJECT

public:
    AttachmentOpening(ReaderContent& content, std::function<MailService*()> mail, QObject* parent = nullptr);
    // shutdown().
    ~AttachmentOpening() override;
    void shutdown();

    // Clears the failure and fetches a quarantined copy; previewReady() hands it over.
    void preview(const Attachment& attachment, std::int64_t accountId);
    // Without the mail service it only ends: no failure is marked.
    void save(const Attachment& attachment, std::int64_t accountId, std::filesystem::path target);
    // Another message is shown.
    void clearFailure();

    std::optional<std::int64_t> loading() const noexcept { return loading_; }
    bool failed() const noexcept { return failed_; }

    // Blocks until the writes posted before the call have run. For tests.
    void waitForWork() { writes_.waitUntilIdle(); }

signals:
    void changed();
    void previewReady(const Attachment& attachment, const std::filesystem::path& copy);
    void saved(const std::filesystem::path& file);

private:
    void finish(bool failed);

    ReaderContent& content_;
    const std::function<MailService*()> mail_;
    std::optional<std::int64_t> loading_;
    bool failed_ = false;
    WorkQueue writes_{"bilagesparning", 1};
};

}  // namespace corvane

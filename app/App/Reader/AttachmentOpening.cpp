/*
 * Fetches one attachment at a time for preview or saving and reports progress through changed(). A
 * preview is answered by the reader content with a file copy, while a save gets the bytes from the
 * mail service and hands them to the worker, which writes the file and posts the outcome back to
 * the GUI thread. Both paths normally end in finish(), which clears the loading mark and records a
 * failure.
 */
#include "App/Reader/AttachmentOpening.h"

#include "App/MailService.h"
#include "App/Reader/ReaderContent.h"
#include "Attachments/AttachmentQuarantine.h"
#include "Platform/Log.h"


namespace corvane {

AttachmentOpening::AttachmentOpening(ReaderContent& content, std::function<MailService*()> mail, QObject* parent)
    : QObject(parent)
    , content_(content)
    , mail_(std::move(mail))
{
}

AttachmentOpening::~AttachmentOpening()
{
    shutdown();
}

// Queued writes capture this object, so they are cancelled before its members go.
void AttachmentOpening::shutdown()
{
    writes_.cancel();
}

void AttachmentOpening::preview(const Attachment& attachment, std::int64_t accountId)
{
    loading_ = attachment.id;
    failed_ = false;
    emit changed();
    content_.quarantinedFile(
        attachment, accountId, this, [this, attachment](const AsyncResult<std::filesystem::path>& copy) {
            if (copy.succeeded()) {
                // Emitted before finish(), so a receiver still sees loading() set to this
                // attachment.
                emit previewReady(attachment, copy.value());
            }
            finish(!copy.succeeded());
        });
}

void AttachmentOpening::save(const Attachment& attachment, std::int64_t accountId, std::filesystem::path target)
{
    loading_ = attachment.id;
    emit changed();
    MailService* mail = mail_();
    if (!mail) {
        loading_.reset();
        emit changed();
        return;
    }
    mail->attachmentData(
        attachment, accountId, this, [this, target = std::move(target)](const AsyncResult<Bytes>& bytes) {
            if (!bytes.succeeded()) {
                finish(true);
                return;
            }
            // The job holds its own copies of the bytes and the path, since the service's result
            // is only borrowed during the callback.
            writes_.post([this, target, bytes = bytes.value()](std::stop_token) {
                bool failed = false;
                try {
                    AttachmentQuarantine::replaceFile(bytes, target);
                } catch (...) {
                    Log::warning("attachments", "Bilagan kunde inte sparas: " + Log::describe(std::current_exception()));
                    failed = true;
                }
                // The worker is joined before this object goes.
                QMetaObject::invokeMethod(
                    this,
                    [this, failed, target] {
                        if (!failed) {
                            emit saved(target);
                        }
                        finish(failed);
                    },
                    Qt::QueuedConnection);
            });
        });
}

void AttachmentOpening::clearFailure()
{
    if (failed_) {
        failed_ = false;
        emit changed();
    }
}

// A failure sticks: after a failed save, a later successful save passes false here and failed()
// stays true until preview() or clearFailure() resets it.
void AttachmentOpening::finish(bool failed)
{
    loading_.reset();
    failed_ = failed_ || failed;
    emit changed();
}

}  // namespace corvane

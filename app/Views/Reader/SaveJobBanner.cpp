/*
 * Shows the state of the save-all job and offers the one button that fits it. The buttons call
 * AttachmentSaving directly and change nothing here; its changed signal then runs refresh(), which
 * writes the whole text anew from the job. The banner keeps no job state of its own.
 */
#include "Views/Reader/SaveJobBanner.h"

#include "App/Reader/AttachmentSaving.h"
#include "Views/DesignTokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStringList>

namespace corvane {

SaveJobBanner::SaveJobBanner(AttachmentSaving& saving, QWidget* parent)
    : RoundedPanel(DesignTokens::color(CVColor::accentSubtle), 8, parent)
    , saving_(saving)
    , text_(new QLabel(this))
    , cancel_(new QPushButton(qtTrId("attachments.saveAll.cancel"), this))
    , dismiss_(new QPushButton(qtTrId("attachments.saveAll.dismiss"), this))
{
    setObjectName(QStringLiteral("saveJobBanner"));
    text_->setObjectName(QStringLiteral("saveJobText"));
    text_->setWordWrap(true);
    auto* row = new QHBoxLayout(this);
    row->addWidget(text_, 1);
    row->addWidget(cancel_);
    row->addWidget(dismiss_);
    connect(cancel_, &QPushButton::clicked, &saving_, &AttachmentSaving::cancel);
    connect(dismiss_, &QPushButton::clicked, &saving_, &AttachmentSaving::dismiss);
    connect(&saving_, &AttachmentSaving::changed, this, &SaveJobBanner::refresh);
    refresh();
}

void SaveJobBanner::refresh()
{
    const AttachmentSaving::Job* job = saving_.job();
    // Set before the early return, so the banner also disappears when the job is gone.
    setVisible(job != nullptr);
    if (!job) {
        return;
    }
    const QLocale locale;
    QStringList lines;
    bool done = false;
    if (std::holds_alternative<AttachmentSaving::Preparing>(job->phase)) {
        lines << qtTrId("attachments.saveAll.preparing");
    } else if (const auto* saving = std::get_if<AttachmentSaving::Saving>(&job->phase)) {
        lines << qtTrId("attachments.saveAll.progress ")
                     .arg(locale.toString(saving->progress.completed), locale.toString(saving->progress.total));
    } else {
        // Taken for granted to be the third phase: std::get throws if the variant holds another,
        // so a new phase needs its own branch above.
        done = true;
        const AttachmentExport::Result& result = std::get<AttachmentSaving::Done>(job->phase).result;
        lines << qtTrId("attachments.saveAll.done ").arg(locale.toString(static_cast<qlonglong>(result.saved.size())));
        // Failures and cancelling are reported independently: a job cancelled after 3 saved and 1
        // failed file shows all three lines.
        if (!result.failed.empty()) {
            lines << qtTrId("attachments.saveAll.failed ")
                         .arg(locale.toString(static_cast<qlonglong>(result.failed.size())));
        }
        if (result.cancelled) {
            lines << qtTrId("attachments.saveAll.cancelled");
        }
    }
    // Belongs to the job and not to a phase, so it can appear under the progress as well as at the
    // end.
    if (!job->unreachableMessages.empty()) {
        lines << qtTrId("attachments.saveAll.unreachable ").arg(QStringList(
                     job->unreachableMessages.begin(), job->unreachableMessages.end()).join(QStringLiteral(", ")));
    }
    text_->setText(lines.join(QLatin1Char('\n')));
    // Exactly one button shows: cancel until the job is done, dismiss from then on.
    cancel_->setVisible(!done);
    dismiss_->setVisible(done);
}

}  // namespace corvane

/*
 * Turns a save job into what the banner shows, by testing the phase held in the job's variant. The
 * preparing and saving phases return early, so their summaries keep the defaults of the later
 * fields. A finished job is summed up from its export result together with the messages that could
 * not be fetched. The problem count is worked out before the headline and the failure link, since
 * both depend on it.
 */
#include "App/Attachments/SaveJobSummary.h"

#include "App/LocaleNumber.h"

#include <algorithm>

namespace corvane {

namespace {

// The order of the tests matters: cancellation wins over any count, and "nothing" needs both
// counts at zero. With 0 saved and 2 problems the last text is used, with a count of 0.
QString headlineOf(const AttachmentExport::Result& result, std::int64_t problems, const QString& folder)
{
    const auto saved = static_cast<std::int64_t>(result.saved.size());
    if (result.cancelled) {
        return qtTrId("attachments.job.cancelled ", pluralCount(saved)).arg(localeNumber(saved));
    }
    if (saved == 0 && problems == 0) {
        return qtTrId("attachments.job.nothing");
    }
    if (saved == 1) {
        return qtTrId("attachments.job.savedOne ").arg(folder);
    }
    // Both arguments go in one arg call, so a folder name that itself contains "%1" is not
    // substituted again.
    return qtTrId("attachments.job.saved ", pluralCount(saved)).arg(localeNumber(saved), folder);
}

}  // namespace

SaveJobSummary SaveJobSummary::of(const AttachmentSaving::Job& job)
{
    SaveJobSummary summary;
    if (std::holds_alternative<AttachmentSaving::Preparing>(job.phase)) {
        return summary;
    }
    if (const auto* saving = std::get_if<AttachmentSaving::Saving>(&job.phase)) {
        const AttachmentExport::Progress& progress = saving->progress;
        summary.stage = Stage::saving;
        // An empty total still gives the bar a range of 0 to 1, which also keeps the clamp bounds
        // below in order.
        summary.barMaximum = std::max(progress.total, 1);
        summary.barValue = std::clamp(progress.completed, 0, summary.barMaximum);
        // The file being written is one past those completed: 2 of 5 done reads as 3 of 5, and 5
        // of 5 stays at 5.
        summary.progressText = qtTrId("attachments.job.saving ")
                                   .arg(localeNumber(std::min(progress.completed + 1, summary.barMaximum)),
                                       localeNumber(progress.total));
        summary.currentName = QString::fromStdString(progress.currentName);
        return summary;
    }
    // std::get throws if the variant holds anything but Done, so a new phase needs its own branch
    // above.
    const AttachmentExport::Result& result = std::get<AttachmentSaving::Done>(job.phase).result;
    summary.stage = Stage::done;
    // An unreachable message counts as one problem however many attachments it had: 2 failed files
    // and 1 such message make 3, matching the 3 failure lines built below.
    summary.problemCount = static_cast<std::int64_t>(result.failed.size() + job.unreachableMessages.size());
    summary.success = summary.problemCount == 0 && !result.cancelled;
    // A folder given with a trailing slash has an empty last component.
    const std::filesystem::path folder = job.folder.has_filename() ? job.folder : job.folder.parent_path();
    summary.headline = headlineOf(result, summary.problemCount, QString::fromStdString(folder.filename().string()));
    if (summary.problemCount > 0) {
        summary.failureLink = summary.problemCount == 1
            ? qtTrId("attachments.job.failedOne")
            : qtTrId("attachments.job.failed ").arg(localeNumber(summary.problemCount));
    }
    for (const AttachmentExport::Failure& failure : result.failed) {
        summary.failureLines << QString::fromStdString(failure.filename);
    }
    for (const QString& subject : job.unreachableMessages) {
        summary.failureLines << qtTrId("attachments.job.unreachable ").arg(subject);
    }
    // Independent of success: a cancelled or partly failed job can still reveal the files it did
    // save.
    summary.canReveal = !result.saved.empty();
    return summary;
}

}  // namespace corvane

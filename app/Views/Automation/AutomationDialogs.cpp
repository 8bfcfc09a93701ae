/*
 * Turns two optional requests held by the model into two sheets, one for snoozing and one for
 * blocking. A change signal leads to a handler that reads the request, withdraws the sheet on show
 * and opens a new one if a request is present. When a sheet finishes, its lambda carries out an
 * accepted answer and then clears the request in the model. The member pointers tell the current
 * sheet from a withdrawn one.
 */
#include "Views/Automation/AutomationDialogs.h"

#include "App/AppModel.h"
#include "App/Automation/ScreenerFolders.h"
#include "App/Automation/SnoozeMenuContent.h"
#include "Views/Automation/CustomSnoozeSheet.h"
#include "Views/Automation/ScreenerFolderSheet.h"

namespace corvane {

namespace {

// Closes a sheet that no longer speaks for the model, without its answer.
template <class Sheet>
void withdraw(QPointer<Sheet>& sheet)
{
    if (Sheet* old = sheet) {
        // Cleared before reject(), which emits finished at once: the sheet's lambda then finds
        // that it is no longer current and only deletes it, leaving the model's request alone.
        sheet = nullptr;
        old->reject();
    }
}

}  // namespace

AutomationDialogs::AutomationDialogs(AppModel& model, QWidget* window)
    : QObject(window)
    , model_(model)
    , window_(window)
{
    connect(&model.commands(), &Commands::snoozePickerChanged, this, &AutomationDialogs::showSnoozePicker);
    connect(&model.automation(), &AutomationActions::screenerBlockRequestChanged, this,
        &AutomationDialogs::showBlockRequest);
}

void AutomationDialogs::showSnoozePicker()
{
    const std::optional<SnoozeRequest> request = model_.commands().snoozePicker();
    withdraw(snooze_);
    if (!request) {
        return;
    }
    const auto now = model_.context().clock()->now();
    auto* sheet = new CustomSnoozeSheet(
        model_.context().clock(), SnoozeMenuContent::customInitial(now, ZonedCalendar::current()), window_);
    snooze_ = sheet;
    // The ids are copied into the lambda because the local request is gone by the time the user
    // answers.
    connect(sheet, &QDialog::finished, this, [this, sheet, ids = request->ids](int result) {
        sheet->deleteLater();
        if (snooze_ != sheet) {
            return;
        }
        // Cleared before the model is touched, so that a change signal from the calls below finds
        // no sheet to withdraw.
        snooze_ = nullptr;
        if (result == QDialog::Accepted) {
            model_.snoozing().snooze(ids, sheet->chosen());
        }
        model_.commands().setSnoozePicker(std::nullopt);
    });
    sheet->open();
}

void AutomationDialogs::showBlockRequest()
{
    const std::optional<ScreenerBlockRequest> request = model_.automation().screenerBlockRequest();
    withdraw(block_);
    if (!request) {
        return;
    }
    auto* sheet = new ScreenerFolderSheet(
        *request, ScreenerFolders::folders(model_.sidebar().accountTrees(), request->accountId), window_);
    block_ = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet](int result) {
        sheet->deleteLater();
        if (block_ != sheet) {
            return;
        }
        block_ = nullptr;
        // Accepting without a folder blocks nothing, but the request is still cleared below.
        if (result == QDialog::Accepted && sheet->folderId()) {
            model_.automation().confirmBlock(sheet->request(), *sheet->folderId());
        }
        model_.automation().setScreenerBlockRequest(std::nullopt);
    });
    sheet->open();
}

}  // namespace corvane

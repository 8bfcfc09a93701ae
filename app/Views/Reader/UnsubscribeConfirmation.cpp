/*
 * Keeps one alert in step with the request the model holds. Each changed signal runs refresh(),
 * which opens the alert when a request appears and closes it when the request is gone; the user's
 * answer goes back to the model.
 */
#include "Views/Reader/UnsubscribeConfirmation.h"

#include "App/Automation/UnsubscribeControlContent.h"
#include "App/Automation/Unsubscribing.h"
#include "Views/Alerts.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

namespace corvane {

UnsubscribeConfirmation::UnsubscribeConfirmation(Unsubscribing& unsubscribing, QWidget* window)
    : QObject(window)
    , unsubscribing_(unsubscribing)
    , window_(window)
{
    connect(&unsubscribing_, &Unsubscribing::changed, this, &UnsubscribeConfirmation::refresh);
    connect(&unsubscribing_, &Unsubscribing::openPage, this, [](const QUrl& url) { QDesktopServices::openUrl(url); });
}

void UnsubscribeConfirmation::refresh()
{
    const std::optional<UnsubscribeRequest>& request = unsubscribing_.confirmation();
    if (!request) {
        if (alert_) {
            alert_->close();
        }
        return;
    }
    // Changes that arrive while the question is open must not stack a second one on it.
    if (alert_) {
        return;
    }
    // Addresses and hosts come from the message: shown verbatim, never as markup.
    alert_ = Alerts::message(QMessageBox::Question, UnsubscribeControlContent::confirmationTitle(),
        UnsubscribeControlContent::confirmationMessage(*request), window_);
    alert_->setObjectName(QStringLiteral("unsubscribeConfirmation"));
    alert_->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* confirm
        = alert_->addButton(UnsubscribeControlContent::confirmButton(*request), QMessageBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("unsubscribeConfirm"));
    alert_->addButton(qtTrId("picker.cancel"), QMessageBox::RejectRole)
        ->setObjectName(QStringLiteral("unsubscribeCancel"));
    alert_->setDefaultButton(confirm);
    // Copied, since the model's request may change while the alert is open; the answer then still
    // concerns what the user read.
    const UnsubscribeRequest asked = *request;
    // finished also comes when the alert is closed without a button. If refresh() closed it, the
    // model has no request left, and if another has taken its place, that one must not be
    // dismissed, hence the comparison.
    connect(alert_, &QMessageBox::finished, this, [this, confirm, asked](int) {
        const bool confirmed = alert_ && alert_->clickedButton() == confirm;
        if (confirmed) {
            unsubscribing_.confirmUnsubscribe(asked);
        } else if (unsubscribing_.confirmation() == asked) {
            unsubscribing_.dismissConfirmation();
        }
    });
    alert_->open();
}

}  // namespace corvane

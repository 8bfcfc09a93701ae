/*
 * Lays out the mail preferences as three sections of controls bound to user defaults in the
 * AppContext. Four of them are pickers made by SettingsForm from a ChoicePreference, which
 * supplies the title as well. The checkbox is wired by hand: a click writes the default, and the
 * context's change signal makes the box reread it. The class keeps no members, so the connections
 * made in the constructor carry all later behaviour.
 */
#include "Views/Settings/MailSettingsView.h"

#include "App/AppContext.h"
#include "App/Settings/ChoicePreference.h"
#include "Views/Accounts/FormField.h"
#include "Views/Settings/SettingsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace corvane {

namespace {

void addPicker(QFormLayout& form, const ChoicePreference& preference, AppContext& context, QWidget* pane)
{
    // The title is a message id known only at run time. With a null context, translate() looks it
    // up by id, as qtTrId() does.
    form.addRow(FormField::label(QCoreApplication::translate(nullptr, preference.title), pane),
        SettingsForm::picker(preference, context, pane));
}

}  // namespace

MailSettingsView::MailSettingsView(AppContext& context, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mailSettings"));
    QVBoxLayout* page = SettingsForm::page(*this);

    QFormLayout* inboxes = SettingsForm::section(*page, qtTrId("settings.mail.inboxes"), "inboxes");
    addPicker(*inboxes, MailPreferences::accountOnRows(), context, this);
    addPicker(*inboxes, MailPreferences::markRead(), context, this);
    addPicker(*inboxes, MailPreferences::afterMove(), context, this);

    QFormLayout* search = SettingsForm::section(*page, qtTrId("settings.mail.search"), "search");
    addPicker(*search, MailPreferences::searchScope(), context, this);
    QLabel* operators = SettingsForm::note(qtTrId("settings.mail.operators"), this);
    operators->setObjectName(QStringLiteral("operators"));
    operators->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    search->addRow(operators);

    QFormLayout* folders = SettingsForm::section(*page, qtTrId("settings.mail.folders"), "folders");
    const QString key = QString::fromLatin1(MailPreferences::confirmEmptyDeleteKey);
    auto* confirm = new QCheckBox(qtTrId("settings.mail.confirmEmptyDelete"), this);
    confirm->setObjectName(key);
    // The lambda outlives the constructor, so confirm and key, which are locals, are copied into
    // it. context is held by reference and has to live as long as the pane.
    const auto show = [confirm, &context, key] { confirm->setChecked(MailPreferences::flag(context.userDefault(key))); };
    show();
    // clicked, unlike toggled, comes only from the user.
    connect(confirm, &QCheckBox::clicked, this, [&context, key](bool on) { context.setUserDefault(key, on); });
    // The signal reports changes to any default, so other keys are skipped. The box's own write
    // may come back this way without a loop, since setChecked() does not send clicked. Naming
    // confirm as the receiver ends the connection when the box is destroyed.
    connect(&context, &AppContext::userDefaultChanged, confirm, [show, key](const QString& changed) {
        if (changed == key) {
            show();
        }
    });
    folders->addRow(confirm);
    folders->addRow(SettingsForm::note(qtTrId("settings.mail.foldersInfo"), this));
    page->addStretch(1);
}

}  // namespace corvane

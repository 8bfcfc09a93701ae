/*
 * Builds the compose pane and keeps it in step with two sources: the stored undo delay, and a
 * SignatureEditor that holds the chosen account, the draft text and the outcome of saving. User
 * input goes to the editor, and its changed signal brings the result back through showSignature().
 * A change in the account trees goes through showAccounts(), which refills the picker and then
 * calls showSignature(). The undo delay takes a separate path: it is read when the pane is shown
 * and written at each press of the stepper.
 */
#include "Views/Settings/ComposeSettingsView.h"

#include "App/AppModel.h"
#include "App/LocaleNumber.h"
#include "App/Settings/SignatureEditor.h"
#include "App/Settings/UndoDelay.h"
#include "Views/Accounts/FormField.h"
#include "Views/DesignTokens.h"
#include "Views/PlainLabel.h"
#include "Views/Settings/AddressBookSettings.h"
#include "Views/Settings/SettingsForm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

QToolButton* stepButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setAutoRaise(false);
    return button;
}

}  // namespace

ComposeSettingsView::ComposeSettingsView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , editor_(new SignatureEditor(model.storedTexts(), model.sidebar(), this))
    , undoLabel_(new PlainLabel(this))
    , signatures_(new QStackedWidget(this))
    , account_(new QComboBox(this))
    , text_(new QPlainTextEdit(this))
    , note_(SettingsForm::note(qtTrId("settings.compose.saved"), this, SettingsForm::TextSize::caption))
    , save_(new QPushButton(qtTrId("settings.compose.saveSignature"), this))
{
    setObjectName(QStringLiteral("composeSettings"));
    QVBoxLayout* page = SettingsForm::page(*this);

    QFormLayout* undo = SettingsForm::section(*page, qtTrId("settings.compose.undo"), "undo");
    auto* stepper = new QWidget(this);
    auto* stepperRow = new QHBoxLayout(stepper);
    stepperRow->setContentsMargins(QMargins());
    undoLabel_->setObjectName(QStringLiteral("undoSeconds"));
    stepperRow->addWidget(undoLabel_);
    QToolButton* less = stepButton(QStringLiteral("−"), "undoLess", stepper);
    QToolButton* more = stepButton(QStringLiteral("+"), "undoMore", stepper);
    stepperRow->addWidget(less);
    stepperRow->addWidget(more);
    stepperRow->addStretch(1);
    // Both buttons share stepUndo() and differ only in the sign they pass. UndoDelay decides how
    // far one press goes and where it ends.
    connect(less, &QToolButton::clicked, this, [this] { stepUndo(-1); });
    connect(more, &QToolButton::clicked, this, [this] { stepUndo(1); });
    undo->addRow(stepper);
    undo->addRow(SettingsForm::note(qtTrId("settings.compose.undoInfo"), this));

    SettingsForm::section(*page, qtTrId("contacts.settings"), "addressBook")
        ->addRow(new AddressBookSettings(model.addressBook(), this));

    QFormLayout* signatures = SettingsForm::section(*page, qtTrId("settings.compose.signatures"), "signatures");
    QLabel* none = SettingsForm::note(qtTrId("settings.compose.noAccounts"), this, SettingsForm::TextSize::body);
    none->setObjectName(QStringLiteral("noAccounts"));
    // The order of the two addWidget() calls on the stack matters: this note becomes page 0 and
    // the editing form page 1, the indexes that showAccounts() picks between.
    signatures_->addWidget(none);
    auto* editing = new QWidget(signatures_);
    QFormLayout* fields = FormField::form();
    fields->setContentsMargins(QMargins());
    editing->setLayout(fields);
    account_->setObjectName(QStringLiteral("account"));
    fields->addRow(FormField::label(qtTrId("settings.compose.account"), editing), account_);
    text_->setObjectName(QStringLiteral("signature"));
    text_->setAccessibleName(qtTrId("settings.compose.signature"));
    text_->setMinimumHeight(90);
    fields->addRow(text_);
    auto* saveRow = new QHBoxLayout;
    note_->setObjectName(QStringLiteral("saved"));
    saveRow->addWidget(note_);
    saveRow->addStretch(1);
    save_->setObjectName(QStringLiteral("saveSignature"));
    saveRow->addWidget(save_);
    fields->addRow(saveRow);
    signatures_->addWidget(editing);
    signatures->addRow(signatures_);
    page->addStretch(1);

    // activated is sent for a choice by the user but not for setCurrentIndex(), clear() or
    // addItem(). Refilling the picker therefore never changes the account the editor is working
    // on.
    connect(account_, &QComboBox::activated, this,
        [this](int index) { editor_->chooseAccount(account_->itemData(index).toLongLong()); });
    // textChanged is also sent when the program replaces the text, unlike activated above, so
    // showSignature() has to block it while it fills the field.
    connect(text_, &QPlainTextEdit::textChanged, this, [this] { editor_->setText(text_->toPlainText()); });
    connect(save_, &QPushButton::clicked, editor_, &SignatureEditor::save);
    connect(editor_, &SignatureEditor::changed, this, &ComposeSettingsView::showSignature);
    connect(&model_.sidebar(), &SidebarState::accountTreesChanged, this, &ComposeSettingsView::showAccounts);
    connect(&model_.context(), &AppContext::stateChanged, this, &ComposeSettingsView::showSignature);
    // Fills the signature part at once. The undo label stays empty until showEvent() has read the
    // delay.
    showAccounts();
}

void ComposeSettingsView::showEvent(QShowEvent* event)
{
    // Runs each time the pane is shown, so a delay changed elsewhere in the meantime is picked up.
    // Until the first run undoSeconds_ is 0, which is not a setting; settle() has to come before
    // showUndo() and before any step.
    QWidget::showEvent(event);
    undoSeconds_ = UndoDelay::settle(model_.context());
    showUndo();
    editor_->shown();
}

void ComposeSettingsView::stepUndo(int direction)
{
    // The step starts from the number on display, not from a fresh read of the store. The result
    // is stored before the label is redrawn, so the two agree after each press.
    undoSeconds_ = UndoDelay::stepped(undoSeconds_, direction);
    UndoDelay::store(model_.context(), undoSeconds_);
    showUndo();
}

void ComposeSettingsView::showUndo()
{
    // The number is used twice: as a count, which picks the singular or plural wording, and as
    // text written in the locale's digits.
    undoLabel_->setText(qtTrId("settings.compose.undoSeconds ", pluralCount(undoSeconds_)).arg(localeNumber(undoSeconds_)));
}

void ComposeSettingsView::showAccounts()
{
    const SignatureEditor::Accounts accounts = editor_->accounts();
    // Clearing also drops the selection, and the first item added becomes the current one. The
    // closing call to showSignature() moves the selection back to the editor's account.
    account_->clear();
    for (const auto& [id, email] : accounts) {
        // The id is stored as a qlonglong, the same type that showSignature() searches for and
        // that the activated handler reads back. The address is only the visible text.
        account_->addItem(email, QVariant::fromValue<qlonglong>(id));
    }
    signatures_->setCurrentIndex(accounts.empty() ? 0 : 1);
    showSignature();
}

void ComposeSettingsView::showSignature()
{
    // Without a chosen account the picker is left alone. An id that is not in the list makes
    // findData() return -1, which leaves the picker with nothing selected.
    if (const auto& id = editor_->accountId()) {
        account_->setCurrentIndex(account_->findData(QVariant::fromValue<qlonglong>(*id)));
    }
    // While the user types, the editor already holds the same text, so nothing is replaced.
    // Setting it regardless would move the cursor to the start and clear the field's undo history
    // at each keystroke.
    if (text_->toPlainText() != editor_->text()) {
        // Keeps the replacement from going back to the editor as if the user had typed it. The
        // block ends with this scope.
        const QSignalBlocker quiet(text_);
        text_->setPlainText(editor_->text());
    }
    SettingsForm::showOutcome(*note_, editor_->saved(), editor_->error());
    save_->setEnabled(editor_->canSave());
}

}  // namespace corvane

/*
 * Builds the dialog for one mail rule and keeps its widgets in step with a draft held by a
 * RuleEditing object. The constructor first builds the fixed parts, then fills the condition and
 * action rows, then listens for state changes. Input from a widget goes through editing_->edit
 * into the draft. Changes to the number of rows, the kind of an action or the account also rebuild
 * the rows concerned, because each row is tied to its position in the draft. Saving runs through
 * RuleEditing, whose answer either closes the sheet or shows an error.
 */
#include "Views/Settings/RuleEditorSheet.h"

#include "App/AppModel.h"
#include "App/Rules/RuleEditing.h"
#include "Views/Accounts/FormField.h"
#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"
#include "Views/Settings/RuleEditorRows.h"
#include "Views/Settings/SettingsForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace corvane {

namespace {

// The name becomes the object name, by which the box can be looked up. An empty header, as
// buildRule passes, gives a box without a title.
QGroupBox* group(const QString& header, const char* name, QWidget* parent)
{
    auto* box = new QGroupBox(header, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Empties a layout of the rows it holds. A row may be the sender of the change that rebuilds
// them, so it goes later; until then it is hidden and nameless, so lookups find the new one.
void clear(QVBoxLayout& rows)
{
    // takeAt hands over the layout item and returns null once the layout is empty, which ends the
    // loop. Deleting the item does not delete its widget, so the two are disposed of separately.
    while (QLayoutItem* item = rows.takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setObjectName(QString());
            widget->deleteLater();
        }
        delete item;
    }
}

}  // namespace

// The order matters: the build methods read the draft from editing_ and create the layouts and
// labels that showConditions, showActions and showState use without a null check. The rule is
// moved into editing_, so later code has to read it from the draft and not from the parameter.
RuleEditorSheet::RuleEditorSheet(AppModel& model, MailRule rule, QWidget* parent)
    : QDialog(parent)
    , model_(model)
    , editing_(new RuleEditing(model.context(), model.automation(), std::move(rule), this))
{
    setObjectName(QStringLiteral("ruleEditor"));
    setWindowTitle(qtTrId("rules.settings"));
    setWindowModality(Qt::WindowModal);
    // The sheet never grows with its rows. A long rule scrolls inside the form, while the button
    // bar stays outside the scroll area and remains in view.
    setFixedSize(size);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(QMargins());
    column->setSpacing(0);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* form = new QWidget(scroll);
    QVBoxLayout* page = SettingsForm::page(*form);
    page->addWidget(buildRule());
    page->addWidget(buildConditions());
    page->addWidget(buildActions());
    page->addStretch(1);
    scroll->setWidget(form);
    column->addWidget(scroll, 1);
    column->addWidget(buildButtons());

    showConditions();
    showActions();
    // Connected only now because showState uses errorIcon_, error_ and save_, which are null until
    // buildButtons has run.
    connect(editing_, &RuleEditing::changed, this, &RuleEditorSheet::showState);
    // saved goes out before accept, so listeners hear of the stored rule while the sheet is still
    // open.
    connect(editing_, &RuleEditing::saved, this, [this] {
        emit saved();
        accept();
    });
    // The signal reports later changes only, so the first state is shown by hand. It hides the
    // error widgets when there is no error.
    showState();
    name_->setFocus();
}

QWidget* RuleEditorSheet::buildRule()
{
    auto* box = group(QString(), "rule", this);
    QFormLayout* form = FormField::form();
    box->setLayout(form);
    const MailRule& rule = editing_->draft().rule();

    // Filled from the draft through the constructor. Only textEdited is connected below, and that
    // fires for the user's typing, not for text set by code.
    name_ = new QLineEdit(QString::fromStdString(rule.name), box);
    name_->setObjectName(QStringLiteral("name"));
    name_->setPlaceholderText(qtTrId("rules.name.prompt"));
    form->addRow(FormField::label(qtTrId("rules.name"), box), name_);
    connect(name_, &QLineEdit::textEdited, this,
        [this](const QString& text) { editing_->edit([&](RuleDraft& draft) { draft.setName(text.toStdString()); }); });

    account_ = new QComboBox(box);
    account_->setObjectName(QStringLiteral("account"));
    // This entry carries no data. Its invalid QVariant is what the handler below turns into
    // nullopt, meaning all accounts.
    account_->addItem(qtTrId("rules.allAccounts"));
    for (const AccountTree& tree : model_.sidebar().accountTrees()) {
        const Account& account = tree.account;
        account_->addItem(QString::fromStdString(account.displayName.empty() ? account.email : account.displayName),
            static_cast<qlonglong>(tree.id()));
    }
    // Item 0 is all accounts, so with accounts 7 and 9 a rule for 9 finds index 2. A rule for an
    // account not in the list gets -1 from findData, which the next line turns into 0.
    const int shown = rule.accountId ? account_->findData(static_cast<qlonglong>(*rule.accountId)) : 0;
    account_->setCurrentIndex(shown < 0 ? 0 : shown);
    form->addRow(FormField::label(qtTrId("rules.account"), box), account_);
    // Only the user's choice clears the targets, never the sheet opening.
    connect(account_, &QComboBox::activated, this, [this] {
        // The lambda below captures id by reference, which relies on edit running it before it
        // returns. The edit lambdas that capture with [&] share this need.
        const QVariant id = account_->currentData();
        editing_->edit([&](RuleDraft& draft) {
            draft.setAccount(id.isValid() ? std::optional<std::int64_t>(id.toLongLong()) : std::nullopt);
        });
        // The folders and labels on offer depend on the account, so the action rows are rebuilt
        // from the draft after it has taken the new account.
        showActions();
    });
    return box;
}

QWidget* RuleEditorSheet::buildConditions()
{
    auto* box = group(qtTrId("rules.conditions"), "conditions", this);
    auto* column = new QVBoxLayout(box);

    auto* match = new QHBoxLayout;
    match->addWidget(FormField::label(qtTrId("rules.match"), box));
    matchAll_ = new QRadioButton(qtTrId("rules.match.all"), box);
    matchAll_->setObjectName(QStringLiteral("matchAll"));
    matchAny_ = new QRadioButton(qtTrId("rules.match.any"), box);
    matchAny_->setObjectName(QStringLiteral("matchAny"));
    // The group makes the two buttons exclusive, so one of them is always checked once the line
    // below has set the first.
    auto* choice = new QButtonGroup(box);
    choice->addButton(matchAll_);
    choice->addButton(matchAny_);
    (editing_->draft().rule().matchAll ? matchAll_ : matchAny_)->setChecked(true);
    match->addWidget(matchAll_);
    match->addWidget(matchAny_);
    match->addStretch(1);
    column->addLayout(match);
    // Listening to one button is enough: choosing matchAny_ unchecks matchAll_, which sends false.
    // The connection comes after the initial setChecked, so opening the sheet does not edit the
    // draft.
    connect(matchAll_, &QRadioButton::toggled, this,
        [this](bool on) { editing_->edit([on](RuleDraft& draft) { draft.setMatchAll(on); }); });

    // The rows have a layout of their own, so showConditions can empty it without touching the
    // match choice above or the add button below.
    conditions_ = new QVBoxLayout;
    column->addLayout(conditions_);
    auto* add = new QPushButton(qtTrId("rules.addCondition"), box);
    add->setObjectName(QStringLiteral("addCondition"));
    // Push buttons in a dialog are auto-default, and a focused one would take Enter from Save. The
    // other buttons here turn that off for the same reason.
    add->setAutoDefault(false);
    column->addWidget(add, 0, Qt::AlignLeft);
    connect(add, &QPushButton::clicked, this, [this] {
        editing_->edit([](RuleDraft& draft) { draft.addCondition(); });
        showConditions();
    });
    return box;
}

QWidget* RuleEditorSheet::buildActions()
{
    auto* box = group(qtTrId("rules.actions"), "actions", this);
    auto* column = new QVBoxLayout(box);
    // Holds action rows only, because showActions deletes whatever is in it.
    actions_ = new QVBoxLayout;
    column->addLayout(actions_);
    auto* add = new QPushButton(qtTrId("rules.addAction"), box);
    add->setObjectName(QStringLiteral("addAction"));
    add->setAutoDefault(false);
    column->addWidget(add, 0, Qt::AlignLeft);
    connect(add, &QPushButton::clicked, this, [this] {
        editing_->edit([](RuleDraft& draft) { draft.addAction(); });
        showActions();
    });
    stop_ = new QCheckBox(qtTrId("rules.stop"), box);
    stop_->setObjectName(QStringLiteral("stop"));
    // Set before toggled is connected, so showing the stored value does not count as an edit.
    stop_->setChecked(editing_->draft().rule().stopProcessing);
    column->addWidget(stop_);
    connect(stop_, &QCheckBox::toggled, this,
        [this](bool on) { editing_->edit([on](RuleDraft& draft) { draft.setStopProcessing(on); }); });
    column->addWidget(SettingsForm::note(qtTrId("rules.actions.footer"), box, SettingsForm::TextSize::caption));
    return box;
}

QWidget* RuleEditorSheet::buildButtons()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 16, 16, 16);
    errorIcon_ = new PlainLabel(bar);
    errorIcon_->setObjectName(QStringLiteral("errorIcon"));
    errorIcon_->setPixmap(Icons::icon(QStringLiteral("exclamationmark.triangle.fill")).pixmap(16, 16));
    errorIcon_->setAlignment(Qt::AlignTop);
    row->addWidget(errorIcon_);
    error_ = new PlainLabel(bar);
    error_->setObjectName(QStringLiteral("error"));
    error_->setWordWrap(true);
    SettingsForm::setTextColor(*error_, CVColor::statusDanger);
    SettingsForm::setTextSize(*error_, SettingsForm::TextSize::callout);
    row->addWidget(error_, 1);
    auto* cancel = new QPushButton(qtTrId("picker.cancel"), bar);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    save_ = new QPushButton(qtTrId("rules.save"), bar);
    save_->setObjectName(QStringLiteral("save"));
    // Enter in the name field presses Save.
    save_->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(save_);
    // Escape rejects the dialog, which is what Cancel does.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A click only starts the save. The sheet closes when RuleEditing::saved arrives, so a refused
    // save leaves it open with the draft intact.
    connect(save_, &QPushButton::clicked, editing_, &RuleEditing::save);
    return bar;
}

// Rebuilds every condition row from the draft. It must run after each change in the number of
// conditions, since the handlers find their condition by the index they captured.
void RuleEditorSheet::showConditions()
{
    clear(*conditions_);
    const RuleDraft& draft = editing_->draft();
    for (std::size_t index = 0; index < draft.rule().conditions.size(); ++index) {
        auto* row = new ConditionRow(draft.rule().conditions[index], draft.canRemoveCondition(), this);
        row->setObjectName(QStringLiteral("condition-%1").arg(index));
        conditions_->addWidget(row);
        // No rebuild here: the row already shows what was entered, and replacing it would take the
        // focus away while the user types.
        connect(row, &ConditionRow::changed, this, [this, index](const MailRule::Condition& condition) {
            editing_->edit([&](RuleDraft& draft) { draft.setCondition(index, condition); });
        });
        // Removing condition 1 of 0, 1 and 2 moves the last one to index 1, while its row still
        // holds 2. The rebuild gives the remaining rows matching indexes. The sender is one of the
        // rows replaced, which is why clear defers deletion.
        connect(row, &ConditionRow::removeRequested, this, [this, index] {
            editing_->edit([index](RuleDraft& draft) { draft.removeCondition(index); });
            showConditions();
        });
    }
}

// Rebuilds every action row, with the choices worked out once for all of them. It runs after an
// action is added or removed, after a kind changes and after the account changes.
void RuleEditorSheet::showActions()
{
    clear(*actions_);
    const RuleDraft& draft = editing_->draft();
    const std::vector<AccountTree>& trees = model_.sidebar().accountTrees();
    const ActionRow::Choices choices{.accountId = draft.rule().accountId,
        .folders = RuleDraft::folders(trees, draft.rule().accountId),
        .labels = RuleDraft::labels(trees, draft.rule().accountId)};
    for (std::size_t index = 0; index < draft.rule().actions.size(); ++index) {
        auto* row = new ActionRow(draft.rule().actions[index], choices, draft.canRemoveAction(), this);
        row->setObjectName(QStringLiteral("action-%1").arg(index));
        actions_->addWidget(row);
        // Unlike a new target, a new kind rebuilds the rows, because the kind decides whether a
        // target is asked for at all.
        connect(row, &ActionRow::kindChanged, this, [this, index](MailRule::ActionKind kind) {
            editing_->edit([&](RuleDraft& draft) { draft.setActionKind(index, kind); });
            showActions();
        });
        connect(row, &ActionRow::targetChanged, this, [this, index](std::optional<std::int64_t> mailboxId) {
            editing_->edit([&](RuleDraft& draft) { draft.setActionTarget(index, mailboxId); });
        });
        connect(row, &ActionRow::removeRequested, this, [this, index] {
            editing_->edit([index](RuleDraft& draft) { draft.removeAction(index); });
            showActions();
        });
    }
}

// Brings the button bar in line with RuleEditing. Without an error the icon and text are hidden
// and the text is emptied; while a save is running Save is disabled, so a second click cannot
// start another.
void RuleEditorSheet::showState()
{
    const std::optional<QString>& error = editing_->error();
    errorIcon_->setVisible(error.has_value());
    error_->setVisible(error.has_value());
    error_->setText(error.value_or(QString()));
    save_->setEnabled(!editing_->saving());
}

}  // namespace corvane

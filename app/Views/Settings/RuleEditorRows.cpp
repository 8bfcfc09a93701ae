/*
 * Builds the rows of the rule editor, one widget for a condition and one for an action, and
 * reports edits by signal without touching the rule itself. ConditionRow keeps a copy of its
 * condition, updates it from the controls and sends the whole of it. ActionRow keeps no copy and
 * sends just the new kind or target. Its controls are fixed by the action and choices it was built
 * with, so showing the controls for another kind takes a new row. Removal is likewise only
 * requested; the rows do not delete themselves.
 */
#include "Views/Settings/RuleEditorRows.h"

#include "App/MailboxName.h"
#include "App/Rules/RuleText.h"
#include "Views/Icons.h"
#include "Views/PlainToolTip.h"
#include "Views/Settings/SettingsForm.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <utility>

namespace corvane {

namespace {

// This order is the order in the picker. A kind added here also needs a case in kindKey(), or it
// appears under the name for flag.
constexpr MailRule::ActionKind offeredKinds[] = {MailRule::ActionKind::markRead, MailRule::ActionKind::flag,
    MailRule::ActionKind::archive, MailRule::ActionKind::move, MailRule::ActionKind::label};

const char* kindKey(MailRule::ActionKind kind)
{
    // There is no default case, so a compiler that checks switches can point out a kind without a
    // name. The return after the switch serves values outside the enumeration. QT_TRID_NOOP marks
    // the ids for the translation tools and leaves them unchanged; enumPicker() translates them.
    switch (kind) {
    case MailRule::ActionKind::markRead:
        return QT_TRID_NOOP("rules.action.markRead");
    case MailRule::ActionKind::flag:
        return QT_TRID_NOOP("rules.action.flag");
    case MailRule::ActionKind::archive:
        return QT_TRID_NOOP("rules.action.archive");
    case MailRule::ActionKind::move:
        return QT_TRID_NOOP("rules.action.move");
    case MailRule::ActionKind::label:
        return QT_TRID_NOOP("rules.action.label");
    }
    return QT_TRID_NOOP("rules.action.flag");
}

// A picker whose entries stand for the enumeration's cases in the order listed.
template <class Enum, std::size_t count>
QComboBox* enumPicker(const Enum (&cases)[count], const char* (*key)(Enum), Enum current, const char* name,
    const char* accessibleKey, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setAccessibleName(QCoreApplication::translate(nullptr, accessibleKey));
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (Enum each : cases) {
        // The case's number travels as the entry's data, and readers cast currentData() back to
        // the enumeration. The position in the list can therefore change without changing what a
        // choice means.
        combo->addItem(QCoreApplication::translate(nullptr, key(each)), static_cast<int>(each));
    }
    // A current value that is not among the cases gives -1, and the picker then shows no
    // selection.
    combo->setCurrentIndex(combo->findData(static_cast<int>(current)));
    return combo;
}

QHBoxLayout* rowLayout(QWidget& row)
{
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(QMargins());
    return layout;
}

QLabel* secondary(const QString& text, const char* name, QWidget* parent)
{
    // These texts stand where a picker would otherwise be, hence the body size instead of the
    // note's default.
    QLabel* label = SettingsForm::note(text, parent, SettingsForm::TextSize::body);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

}  // namespace

QToolButton* removeButton(const QString& label, bool enabled, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("remove"));
    button->setIcon(Icons::icon(QStringLiteral("minus.circle")));
    button->setAutoRaise(true);
    button->setToolTip(plainToolTip(label));
    // The button shows just an icon, so its label has to reach assistive technology as the
    // accessible name and other users as the tool tip.
    button->setAccessibleName(label);
    button->setEnabled(enabled);
    return button;
}

ConditionRow::ConditionRow(const MailRule::Condition& condition, bool canRemove, QWidget* parent)
    : QWidget(parent)
    , condition_(condition)
{
    static constexpr MailRule::Field fields[] = {
        MailRule::Field::from, MailRule::Field::to, MailRule::Field::subject, MailRule::Field::hasAttachment};
    static constexpr MailRule::Operator operators[] = {MailRule::Operator::contains,
        MailRule::Operator::doesNotContain, MailRule::Operator::isEqual, MailRule::Operator::endsWith};
    QHBoxLayout* layout = rowLayout(*this);
    field_ = enumPicker(fields, &RuleText::fieldKey, condition.field, "field", QT_TRID_NOOP("rules.field"), this);
    operator_ = enumPicker(operators, &RuleText::operatorKey, condition.op, "operator", QT_TRID_NOOP("rules.operator"), this);
    value_ = new QLineEdit(QString::fromStdString(condition.value), this);
    value_->setObjectName(QStringLiteral("value"));
    value_->setAccessibleName(qtTrId("rules.value"));
    value_->setPlaceholderText(qtTrId("rules.value.prompt"));
    layout->addWidget(field_);
    layout->addWidget(operator_);
    layout->addWidget(value_, 1);
    layout->addStretch(0);
    QToolButton* remove = removeButton(qtTrId("rules.removeCondition"), canRemove, this);
    layout->addWidget(remove);
    // Sets the visibility to match the initial field before any signal is connected, so building a
    // row does not report a change.
    showField();

    // Only this picker affects which controls are visible, so it has a handler of its own. The row
    // is brought up to date first and the change is sent afterwards.
    connect(field_, &QComboBox::activated, this, [this] {
        showField();
        publish();
    });
    connect(operator_, &QComboBox::activated, this, &ConditionRow::publish);
    // textEdited is sent for typing but not for setText(), so filling the field from code would
    // not count as an edit.
    connect(value_, &QLineEdit::textEdited, this, &ConditionRow::publish);
    connect(remove, &QToolButton::clicked, this, &ConditionRow::removeRequested);
}

void ConditionRow::showField()
{
    // Having an attachment is a yes-or-no test that needs neither operator nor value. Both are
    // hidden but not cleared: after switching from "subject contains invoice" and back again,
    // "contains" and "invoice" are still there.
    const bool attachments = field_->currentData().toInt() == static_cast<int>(MailRule::Field::hasAttachment);
    operator_->setHidden(attachments);
    value_->setHidden(attachments);
}

void ConditionRow::publish()
{
    // All three parts are read again whichever control changed. Hidden controls are read too, so a
    // condition on attachments still carries the last operator and value.
    condition_.field = static_cast<MailRule::Field>(field_->currentData().toInt());
    condition_.op = static_cast<MailRule::Operator>(operator_->currentData().toInt());
    condition_.value = value_->text().toStdString();
    emit changed(condition_);
}

ActionRow::ActionRow(const MailRule::Action& action, const Choices& choices, bool canRemove, QWidget* parent)
    : QWidget(parent)
{
    QHBoxLayout* layout = rowLayout(*this);
    QComboBox* kind = enumPicker(offeredKinds, &kindKey, action.kind, "kind", QT_TRID_NOOP("rules.action"), this);
    layout->addWidget(kind);
    // The row does not adapt itself to the new kind. The listener has to act on it, since the
    // target part below was chosen for action.kind.
    connect(kind, &QComboBox::activated, this,
        [this, kind] { emit kindChanged(static_cast<MailRule::ActionKind>(kind->currentData().toInt())); });

    const bool isLabel = action.kind == MailRule::ActionKind::label;
    // Only label and move need a target. The missing account is tested first, because without an
    // account an empty list says nothing about whether folders or labels exist. With an account
    // and no labels, the row shows the text for no labels.
    if (isLabel || action.kind == MailRule::ActionKind::move) {
        const std::vector<Mailbox>& targets = isLabel ? choices.labels : choices.folders;
        if (!choices.accountId) {
            layout->addWidget(secondary(qtTrId("rules.chooseAccountFirst"), "chooseAccountFirst", this));
        } else if (targets.empty()) {
            layout->addWidget(secondary(isLabel ? qtTrId("rules.noLabels") : qtTrId("rules.noFolders"), "noTargets", this));
        } else {
            auto* target = new QComboBox(this);
            target->setObjectName(QStringLiteral("target"));
            target->setAccessibleName(qtTrId("rules.target"));
            target->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            // This first entry carries no data. That is how the handler below tells "nothing
            // chosen" from a mailbox and sends an empty target.
            target->addItem(qtTrId("rules.target.choose"));
            for (const Mailbox& mailbox : targets) {
                // The id is dereferenced without a test, so callers may pass only mailboxes that
                // have one.
                target->addItem(
                    Icons::icon(MailboxName::symbol(mailbox.role)), MailboxName::pathTitle(mailbox), static_cast<qlonglong>(*mailbox.id));
            }
            // The choose entry comes first and shifts the mailboxes by one. With targets 3 and 7,
            // a stored id of 7 is found at index 2; an id of 9, or none at all, ends at index 0.
            // Falling back this way sends no signal, so the action keeps its id until the user
            // picks something.
            const int shown = action.mailboxId ? target->findData(static_cast<qlonglong>(*action.mailboxId)) : -1;
            target->setCurrentIndex(shown < 0 ? 0 : shown);
            layout->addWidget(target);
            // The handler captures the picker but not targets or choices, which are references
            // that may no longer be valid once the constructor has returned.
            connect(target, &QComboBox::activated, this, [this, target] {
                const QVariant id = target->currentData();
                emit targetChanged(id.isValid() ? std::optional<std::int64_t>(id.toLongLong()) : std::nullopt);
            });
        }
    }
    // Takes up the free width, so the remove button sits at the right edge whether or not the row
    // has a target part.
    layout->addStretch(1);
    QToolButton* remove = removeButton(qtTrId("rules.removeAction"), canRemove, this);
    layout->addWidget(remove);
    connect(remove, &QToolButton::clicked, this, &ActionRow::removeRequested);
}

}  // namespace corvane

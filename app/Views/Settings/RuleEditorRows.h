#pragma once

#include "Automation/MailRule.h"
#include "CoreModel/Mailbox.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QToolButton;

namespace corvane {

// One condition of the rule editor: field, operator and value (a field that looks only at
// attachments hides the last two and keeps them). GUI thread only.
class ConditionRow : public QWidget {
    Q_OBJECT

public:
    ConditionRow(const MailRule::Condition& condition, bool canRemove, QWidget* parent = nullptr);

signals:
    void changed(const MailRule::Condition& condition);
    void removeRequested();

private:
    void publish();
    void showField();

    MailRule::Condition condition_;
    QComboBox* field_;
    QComboBox* operator_;
    QLineEdit* value_;
};

// One action of the rule editor: its kind and, for a move or label, the target among the
// choices given. GUI thread only.
class ActionRow : public QWidget {
    Q_OBJECT

public:
    struct Choices {
        // None: the rule is for all accounts, and no target can be named.
        std::optional<std::int64_t> accountId;
        std::vector<Mailbox> folders;
        std::vector<Mailbox> labels;
    };

    ActionRow(const MailRule::Action& action, const Choices& choices, bool canRemove, QWidget* parent = nullptr);

signals:
    void kindChanged(MailRule::ActionKind kind);
    void targetChanged(std::optional<std::int64_t> mailboxId);
    void removeRequested();
};

// The borderless remove button both rows end with.
QToolButton* removeButton(const QString& label, bool enabled, QWidget* parent);

}  // namespace corvane

#pragma once

#include "Automation/RuleDraft.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace corvane {

class AppContext;
class AutomationActions;

// The rule editor's state: the draft being written and the reason the last save failed. Saving
// hands a copy of the draft to the store; a refusal keeps the sheet open with every change and
// the reason, which stays until the next attempt. Without a ready store, or while a save is under
// way, save() does nothing, so one click cannot store a new rule twice.
//
// GUI thread only. Every change signals changed(); a stored rule signals saved().
class RuleEditing : public QObject {
    Q_OBJECT

public:
    RuleEditing(AppContext& context, AutomationActions& automation, MailRule rule, QObject* parent = nullptr);

    const RuleDraft& draft() const noexcept { return draft_; }
    const std::optional<QString>& error() const noexcept { return error_; }
    bool saving() const noexcept { return saving_; }

    // Applies one edit to the draft.
    void edit(const std::function<void(RuleDraft&)>& change);
    void save();

signals:
    void changed();
    void saved();

private:
    AppContext& context_;
    AutomationActions& automation_;
    RuleDraft draft_;
    std::optional<QString> error_;
    bool saving_ = false;
};

}  // namespace corvane

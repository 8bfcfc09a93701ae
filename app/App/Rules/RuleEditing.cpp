/*
 * Holds the draft of a rule, applies edits to it and saves it asynchronously. save() raises
 * saving_ until the answer arrives, then stores the outcome and signals changed(), followed by
 * saved() on success.
 */
#include "App/Rules/RuleEditing.h"

#include "App/AppContext.h"
#include "App/AutomationActions.h"

#include <QPointer>

#include <utility>

namespace corvane {

RuleEditing::RuleEditing(AppContext& context, AutomationActions& automation, MailRule rule, QObject* parent)
    : QObject(parent)
    , context_(context)
    , automation_(automation)
    , draft_(std::move(rule))
{
}

void RuleEditing::edit(const std::function<void(RuleDraft&)>& change)
{
    change(draft_);
    emit changed();
}

void RuleEditing::save()
{
    if (saving_ || !context_.state().store()) {
        return;
    }
    saving_ = true;
    emit changed();
    // The answer may come after the editor is destroyed, so the callback holds a QPointer, which
    // is then null, instead of a bare pointer.
    automation_.saveRule(draft_.rule(), [self = QPointer<RuleEditing>(this)](std::optional<QString> error) {
        if (!self) {
            return;
        }
        self->saving_ = false;
        // A success carries no error, so this also clears the reason left by an earlier failure.
        self->error_ = std::move(error);
        emit self->changed();
        if (!self->error_) {
            emit self->saved();
        }
    });
}

}  // namespace corvane

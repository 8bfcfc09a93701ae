/*
 * Keeps one account's editable signature in step with reads and writes that finish later. shown()
 * and chooseAccount() read through load(), and save() writes; each answer arrives in a lambda that
 * compares the account, and for a save the text, it started with against the present ones. Views
 * follow by listening to changed().
 */
#include "App/Settings/SignatureEditor.h"

#include "App/Settings/StoredTexts.h"
#include "App/SidebarState.h"

namespace corvane {

SignatureEditor::SignatureEditor(StoredTexts& texts, const SidebarState& sidebar, QObject* parent)
    : QObject(parent)
    , texts_(texts)
    , sidebar_(sidebar)
{
}

SignatureEditor::Accounts SignatureEditor::accounts() const
{
    Accounts accounts;
    for (const AccountTree& tree : sidebar_.accountTrees()) {
        // Signatures are read and written by account id, so an account without one cannot be
        // offered.
        if (tree.account.id) {
            accounts.emplace_back(*tree.account.id, QString::fromStdString(tree.account.email));
        }
    }
    return accounts;
}

bool SignatureEditor::canSave() const
{
    return accountId_ && !saving_ && texts_.available();
}

void SignatureEditor::shown()
{
    if (!accountId_) {
        const Accounts all = accounts();
        if (!all.empty()) {
            accountId_ = all.front().first;
        }
    }
    load();
}

void SignatureEditor::chooseAccount(std::int64_t accountId)
{
    // Choosing the current account again reads nothing, so unsaved edits survive it.
    if (accountId_ == accountId) {
        return;
    }
    accountId_ = accountId;
    load();
}

void SignatureEditor::setText(const QString& text)
{
    // A view that writes back the text it has just been given causes no further signal and does
    // not clear the saved note.
    if (text == text_) {
        return;
    }
    text_ = text;
    saved_ = false;
    error_.reset();
    emit changed();
}

void SignatureEditor::load()
{
    if (!accountId_) {
        emit changed();
        return;
    }
    // Emptied before the read starts, so that the former account's text is not shown under the new
    // one meanwhile.
    text_.clear();
    saved_ = false;
    error_.reset();
    const std::int64_t accountId = *accountId_;
    // A failed or impossible read shows an empty editor.
    texts_.signature(accountId, this, [this, accountId](const AsyncResult<QString>& result) {
        // Another account may have been chosen during the read: after A and then B, the answer for
        // A is dropped here.
        if (accountId_ != accountId) {
            return;
        }
        text_ = result.succeeded() ? result.value() : QString();
        saved_ = false;
        emit changed();
    });
    emit changed();
}

void SignatureEditor::save()
{
    if (!canSave()) {
        return;
    }
    const std::int64_t accountId = *accountId_;
    const QString text = text_;
    // The call returns false when nothing was started, and then no answer comes to reset saving_.
    // Taking its result keeps Save from staying disabled.
    saving_ = texts_.setSignature(text, accountId, this, [this, accountId, text](const AsyncResult<std::monostate>& result) {
        saving_ = false;
        if (!result.succeeded()) {
            error_ = qtTrId("settings.compose.saveFailed");
        } else if (accountId_ == accountId && text_ == text) {
            // Reached only if the stored text is still the one in the editor: when "a" is being
            // saved and the user types on to "ab", the note stays off.
            saved_ = true;
            error_.reset();
        }
        emit changed();
    });
    emit changed();
}

}  // namespace corvane

#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace corvane {

class SidebarState;
class StoredTexts;

// The signature part of the compose pane: the account whose signature is edited, the editable
// copy of its text, the saved note and the error of a failed save. The text is read when the pane
// is shown and when another account is chosen, and written only by save(); unsaved edits are
// dropped by either. The note shows only once the write has succeeded, and stays until the text
// changes or is read again.
//
// GUI thread only. Every change signals changed().
class SignatureEditor : public QObject {
    Q_OBJECT

public:
    // Id and address of each account, in the sidebar's order.
    using Accounts = std::vector<std::pair<std::int64_t, QString>>;

    SignatureEditor(StoredTexts& texts, const SidebarState& sidebar, QObject* parent = nullptr);

    Accounts accounts() const;
    const std::optional<std::int64_t>& accountId() const noexcept { return accountId_; }
    const QString& text() const noexcept { return text_; }
    bool saved() const noexcept { return saved_; }
    // The localised text of the last failed save; none after a later save, edit or read.
    const std::optional<QString>& error() const noexcept { return error_; }
    // Whether Save does anything: an account is chosen, the store is open and no save is running.
    bool canSave() const;

    // The pane was shown: the first account when none is chosen yet, then its text read again.
    void shown();
    void chooseAccount(std::int64_t accountId);
    void setText(const QString& text);
    void save();

signals:
    void changed();

private:
    void load();

    StoredTexts& texts_;
    const SidebarState& sidebar_;
    std::optional<std::int64_t> accountId_;
    QString text_;
    bool saved_ = false;
    bool saving_ = false;
    std::optional<QString> error_;
};

}  // namespace corvane

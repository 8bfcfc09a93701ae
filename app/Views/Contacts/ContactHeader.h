#pragma once

#include "Contacts/ContactDetails.h"

#include <QWidget>

#include <optional>

class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;

namespace corvane {

class ContactActions;
class ListSelection;

// The band above a correspondent's messages: an initials badge, the name and address, a button
// that writes to them, how much mail was exchanged (a summary line and one chip per account, in a
// row that scrolls sideways rather than wraps), and the tabs between their messages and their
// attachments, with a divider below. It follows the list's selection: shown for a contact, hidden
// (and its statistics forgotten) for anything else. The statistics load when the address changes
// and are not read again on later commits. GUI thread.
class ContactHeader : public QWidget {
    Q_OBJECT

public:
    ContactHeader(ContactActions& contacts, ListSelection& list, QWidget* parent = nullptr);

    // The correspondent's address as the selection holds it; a new one loads its statistics.
    void setEmail(const QString& email);
    const QString& email() const noexcept { return email_; }
    const std::optional<ContactDetails>& details() const noexcept { return details_; }

signals:
    // The statistics for the address shown arrived (or were found missing).
    void detailsLoaded();

private:
    void followSelection();
    void showDetails();
    void showTab();

    ContactActions& contacts_;
    ListSelection& list_;
    QString email_;
    std::optional<ContactDetails> details_;
    QLabel* badge_;
    QLabel* name_;
    QLabel* address_;
    QLabel* summary_;
    QScrollArea* chipArea_;
    QHBoxLayout* chips_;
    QButtonGroup* tabs_;
};

}  // namespace corvane

#pragma once

#include <QWidget>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

class ComposeSession;
class RecipientField;
class RecipientSuggestions;

// The compose window's header: the sender picker with its account's colour and address, the
// sender warning, the To, Cc and Bcc rows (Cc and Bcc shown on demand, then for good) and the
// subject. Edits go to the session at once. GUI thread.
class ComposeHeader : public QWidget {
    Q_OBJECT

public:
    ComposeHeader(ComposeSession& session, RecipientSuggestions& suggestions, QWidget* parent = nullptr);

    QLineEdit* toField() const;
    RecipientField* recipientField() const noexcept { return to_; }
    QLineEdit* subjectField() const noexcept { return subject_; }
    // Shows the session's state again.
    void refresh();

private:
    void fillSenders();
    QLineEdit* field(const QString& name, void (ComposeSession::*set)(const QString&));
    RecipientField* recipients(
        const QString& name, RecipientSuggestions& suggestions, void (ComposeSession::*set)(const QString&));

    ComposeSession& session_;
    QGridLayout* grid_;
    QLabel* dot_;
    QComboBox* sender_;
    QLabel* account_;
    QWidget* warning_;
    QLabel* warningText_;
    QPushButton* useExpected_;
    RecipientField* to_;
    RecipientField* cc_;
    RecipientField* bcc_;
    QLineEdit* subject_;
    QPushButton* showCc_;
    QPushButton* showBcc_;
    QLabel* ccLabel_;
    QLabel* bccLabel_;
};

}  // namespace corvane

#pragma once

#include <QWidget>

class QFrame;
class QLineEdit;
class QVBoxLayout;

namespace corvane {

class RecipientCompletion;
class RecipientSuggestions;

// One recipient row of the compose header (To, Cc or Bcc): a line of comma-separated recipients
// and, while the fragment being typed has suggestions, a list of them right under it, in the
// layout (it pushes the rows below down). Up and Down move the highlight round the list, Return
// and Tab take the highlighted row, Escape closes the list for that fragment, a click takes a row.
// Without a list the keys keep their usual meaning. GUI thread.
class RecipientField : public QWidget {
    Q_OBJECT

public:
    // `label` names the field for accessibility; it is not shown here.
    RecipientField(const QString& label, RecipientSuggestions& suggestions, QWidget* parent = nullptr);

    QLineEdit* edit() const noexcept { return edit_; }
    RecipientCompletion& completion() const noexcept { return *completion_; }
    // Shown exactly while there are suggestions.
    QFrame* suggestionBox() const noexcept { return box_; }
    // The draft's text; unchanged text does nothing.
    void setText(const QString& text);

signals:
    // The user changed the text, by typing or by taking a suggestion.
    void edited(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSuggestions();
    void showHighlight();

    QLineEdit* edit_;
    RecipientCompletion* completion_;
    QWidget* boxSpace_;
    QFrame* box_;
    QVBoxLayout* rows_;
};

}  // namespace corvane

#pragma once

#include "Contacts/ContactSuggestion.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace corvane {

// What one recipient field (To, Cc or Bcc) completes: the text being edited, whether the field
// has the focus, and the suggestions for its last entry with the highlighted row. Every change of
// the text starts a search for the fragment after the last comma at once; only the answer to the
// latest search that is still wanted (the field kept the focus, no Escape since) is shown, with
// the addresses already in the field left out.
//
// GUI thread only. The view feeds it the text, the focus and the keys, and shows what it holds.
class RecipientCompletion : public QObject {
    Q_OBJECT

public:
    using Deliver = std::function<void(std::vector<ContactSuggestion>)>;
    // Starts a search for the fragment; `deliver` is called later on the GUI thread (or never).
    using Search = std::function<void(const QString& fragment, Deliver deliver)>;

    explicit RecipientCompletion(Search search, QObject* parent = nullptr);

    // The entry being typed: the text after the last comma, blanks trimmed (not line breaks).
    static QString currentToken(const QString& text);

    const QString& text() const noexcept { return text_; }
    // A change of the text (typing, or set from the draft) searches again.
    void setText(const QString& text);
    bool focused() const noexcept { return focused_; }
    // Losing the focus closes the list and drops the search under way; gaining it starts nothing.
    void setFocused(bool focused);

    // Empty while the list is closed.
    const std::vector<ContactSuggestion>& suggestions() const noexcept { return suggestions_; }
    int highlighted() const noexcept { return highlighted_; }

    // Arrow keys: moves the highlight round the list; false (the key keeps its meaning) without
    // a list.
    bool move(int delta);
    // Return and Tab: takes the highlighted row; false without a list.
    bool accept();
    // Puts the suggestion in place of the fragment and readies the text for the next recipient.
    void accept(const ContactSuggestion& suggestion);
    // Escape: closes the list and keeps it closed for this fragment; false with no list open.
    bool dismiss();

signals:
    void suggestionsChanged();
    void highlightedChanged();
    // The completion changed the text (a suggestion was taken); the view and the draft follow.
    void textAccepted(const QString& text);

private:
    void search();
    void close();
    void show(std::vector<ContactSuggestion> suggestions);

    Search search_;
    QString text_;
    bool focused_ = false;
    std::vector<ContactSuggestion> suggestions_;
    int highlighted_ = 0;
    std::optional<QString> dismissedFor_;
    // Only the search with the current number may deliver.
    std::uint64_t searchNumber_ = 0;
};

}  // namespace corvane

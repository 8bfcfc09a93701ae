/*
 * Turns edits of a comma-separated recipient line into searches and puts a taken suggestion back
 * into that line. Each search, loss of focus, acceptance and dismissal advances searchNumber_, and
 * an answer is shown if the number it was started with is still current, so a late one is dropped
 * without having to be cancelled. setText() leads to search(), whose answer reaches show(); move()
 * and accept() then work on the list held here.
 */
#include "App/Contacts/RecipientCompletion.h"

#include "MIME/MIME.h"
#include "Platform/Unicode.h"

#include <QPointer>
#include <QStringList>

#include <set>
#include <string>
#include <utility>

namespace corvane {

namespace {

QString trimmedBlanks(const QString& text)
{
    return QString::fromStdString(Unicode::trimmedSpacesAndTabs(text.toStdString()));
}

}  // namespace

RecipientCompletion::RecipientCompletion(Search search, QObject* parent)
    : QObject(parent)
    , search_(std::move(search))
{
}

QString RecipientCompletion::currentToken(const QString& text)
{
    return trimmedBlanks(text.section(QLatin1Char(','), -1));
}

void RecipientCompletion::setText(const QString& text)
{
    if (text == text_) {
        return;
    }
    text_ = text;
    search();
}

void RecipientCompletion::setFocused(bool focused)
{
    focused_ = focused;
    if (!focused) {
        ++searchNumber_;
        close();
    }
}

void RecipientCompletion::search()
{
    const QString token = currentToken(text_);
    // Advanced even when nothing is searched for, so that the answer to an earlier fragment cannot
    // reopen the list closed below.
    ++searchNumber_;
    // A dismissed fragment stays remembered until a suggestion is taken or another fragment is
    // dismissed: after Escape on "an", typing "ann" searches, and going back to "an" stays closed.
    if (!focused_ || token.isEmpty() || token.contains(QLatin1Char('<')) || dismissedFor_ == token) {
        close();
        return;
    }
    const std::uint64_t number = searchNumber_;
    search_(token, [self = QPointer(this), number, token](std::vector<ContactSuggestion> found) {
        if (!self || number != self->searchNumber_) {
            return;
        }
        std::set<std::string> present;
        for (const EmailAddress& address : MIME::parseAddressList(self->text_.toStdString())) {
            present.insert(Unicode::lowercasedRepairing(address.address));
        }
        const std::string typed = Unicode::lowercasedRepairing(token.toStdString());
        std::vector<ContactSuggestion> kept;
        for (ContactSuggestion& suggestion : found) {
            const std::string id = suggestion.id();
            // A fully typed address counts as present because the field's text includes the
            // fragment itself; the second test keeps its suggestion.
            if (!present.contains(id) || id == typed) {
                kept.push_back(std::move(suggestion));
            }
        }
        self->show(std::move(kept));
    });
}

void RecipientCompletion::show(std::vector<ContactSuggestion> suggestions)
{
    suggestions_ = std::move(suggestions);
    highlighted_ = 0;
    emit suggestionsChanged();
    emit highlightedChanged();
}

void RecipientCompletion::close()
{
    if (!suggestions_.empty()) {
        suggestions_.clear();
        emit suggestionsChanged();
    }
}

bool RecipientCompletion::move(int delta)
{
    const int count = static_cast<int>(suggestions_.size());
    if (count == 0) {
        return false;
    }
    // The remainder keeps the sign of the dividend, hence the added count: from row 0 of 3 with
    // delta -1, (-1 + 3) % 3 gives row 2.
    highlighted_ = ((highlighted_ + delta) % count + count) % count;
    emit highlightedChanged();
    return true;
}

bool RecipientCompletion::accept()
{
    // close() leaves highlighted_ as it was, so the comparison with the size is what refuses a
    // closed list.
    if (highlighted_ < 0 || highlighted_ >= static_cast<int>(suggestions_.size())) {
        return false;
    }
    accept(suggestions_[static_cast<std::size_t>(highlighted_)]);
    return true;
}

void RecipientCompletion::accept(const ContactSuggestion& suggestion)
{
    QStringList pieces = text_.split(QLatin1Char(','));
    for (QString& piece : pieces) {
        piece = trimmedBlanks(piece);
    }
    // Formatted before close(), because the suggestion may be an element of the very list that
    // close() clears.
    pieces.last() = QString::fromStdString(suggestion.formatted());
    pieces.removeAll(QString());
    const QString accepted = pieces.join(QStringLiteral(", ")) + QStringLiteral(", ");
    ++searchNumber_;
    close();
    dismissedFor_.reset();
    // The text now ends in ", ", so its last entry is empty and this call starts no new search.
    setText(accepted);
    emit textAccepted(accepted);
}

bool RecipientCompletion::dismiss()
{
    if (suggestions_.empty()) {
        return false;
    }
    dismissedFor_ = currentToken(text_);
    ++searchNumber_;
    close();
    return true;
}

}  // namespace corvane

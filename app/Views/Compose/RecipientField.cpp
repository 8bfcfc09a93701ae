/*
 * Lets a recipient line edit offer completions in a list of rows below it. Typed text goes from
 * the line edit to the completion object, which asks the suggestion source and signals back; the
 * rows are then rebuilt from its current suggestions and the highlighted one is coloured. Keys and
 * focus changes reach the completion through an event filter on the line edit, so keyboard focus
 * stays there while the list is open. A taken suggestion comes back as the full new text of the
 * line, and is announced in the same way as typing.
 */
#include "Views/Compose/RecipientField.h"

#include "App/Contacts/RecipientCompletion.h"
#include "App/Contacts/RecipientSuggestions.h"
#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

// The completion object holds the suggestions and the highlight; this widget keeps no copy of them
// and reads them again when signalled. It is created in the body because its callback needs the
// member that points to it.
RecipientField::RecipientField(const QString& label, RecipientSuggestions& suggestions, QWidget* parent)
    : QWidget(parent)
    , edit_(new QLineEdit(this))
    , boxSpace_(new QWidget(this))
    , box_(new QFrame(boxSpace_))
{
    completion_ = new RecipientCompletion(
        [this, &suggestions](const QString& fragment, RecipientCompletion::Deliver deliver) {
            // completion_ is read through this when the callback runs, not when it is made, so the
            // callback must not run before the assignment above has finished. suggestions is
            // captured by reference and has to outlive the field.
            suggestions.suggest(fragment, completion_, std::move(deliver));
        },
        this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(QMargins());
    column->setSpacing(0);
    edit_->setAccessibleName(label);
    column->addWidget(edit_);

    // The gap above the box belongs to it, so a closed list leaves no space.
    auto* spaceColumn = new QVBoxLayout(boxSpace_);
    spaceColumn->setContentsMargins(0, 4, 0, 0);
    spaceColumn->addWidget(box_);
    box_->setObjectName(QStringLiteral("suggestionBox"));
    box_->setAccessibleName(qtTrId("contacts.suggestions"));
    // The selector names the box by its object name, so the border and background do not spread to
    // the rows and labels inside it.
    box_->setStyleSheet(
        QStringLiteral("#suggestionBox { background: %1; border: 1px solid %2; border-radius: 6px; }")
            .arg(DesignTokens::styleColor(CVColor::bgElevated), DesignTokens::styleColor(CVColor::borderSubtle)));
    rows_ = new QVBoxLayout(box_);
    rows_->setContentsMargins(4, 4, 4, 4);
    rows_->setSpacing(0);
    column->addWidget(boxSpace_);
    boxSpace_->hide();

    edit_->installEventFilter(this);
    // textEdited fires for the user's edits but not for QLineEdit::setText, so text set by the
    // program is not reported as an edit.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        completion_->setText(text);
        emit edited(text);
    });
    connect(completion_, &RecipientCompletion::textAccepted, this, [this](const QString& text) {
        // Setting the text here does not fire textEdited, so edited has to be emitted by hand or
        // the owner would miss the accepted recipient.
        edit_->setText(text);
        emit edited(text);
    });
    connect(completion_, &RecipientCompletion::suggestionsChanged, this, &RecipientField::showSuggestions);
    connect(completion_, &RecipientCompletion::highlightedChanged, this, &RecipientField::showHighlight);
}

void RecipientField::setText(const QString& text)
{
    // Setting equal text would still move the cursor to the end and clear the undo history, which
    // would disturb typing whenever the owner hands back the text it was just told of. The
    // completion is updated separately because textEdited stays silent here, and edited is not
    // emitted.
    if (edit_->text() != text) {
        edit_->setText(text);
        completion_->setText(text);
    }
}

bool RecipientField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != edit_) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::FocusIn:
        completion_->setFocused(true);
        break;
    case QEvent::FocusOut:
        completion_->setFocused(false);
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keypad Enter carries KeypadModifier, as do the arrow keys on macOS, so that flag is
        // ignored. With Shift, Control or another modifier the key goes on to the line edit
        // untouched.
        if (key->modifiers() & ~Qt::KeypadModifier) {
            break;
        }
        switch (key->key()) {
        case Qt::Key_Down:
            // The completion's answer decides who gets the key: true swallows it, false passes it
            // on to the line edit. That is how Tab still moves the focus, and Return still acts as
            // usual, when the completion declines.
            return completion_->move(1);
        case Qt::Key_Up:
            return completion_->move(-1);
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            return completion_->accept();
        case Qt::Key_Escape:
            return completion_->dismiss();
        default:
            break;
        }
        break;
    }
    case QEvent::ShortcutOverride: {
        // Escape and Return would otherwise reach the window's shortcuts first.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool ours = key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (ours && !completion_->suggestions().empty()) {
            // An accepted override makes Qt deliver the key as a normal KeyPress, which then
            // arrives at the case above. Without suggestions the event is left alone, so the
            // window's shortcuts work.
            event->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void RecipientField::showSuggestions()
{
    // takeAt hands over the layout item but not the widget it refers to, so both are deleted. The
    // list is rebuilt from nothing, which keeps row positions equal to suggestion indexes.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto& suggestions = completion_->suggestions();
    for (std::size_t index = 0; index < suggestions.size(); ++index) {
        const ContactSuggestion& suggestion = suggestions[index];
        auto* row = new QPushButton(box_);
        row->setObjectName(QStringLiteral("suggestion"));
        row->setFlat(true);
        // A click must not take the focus from the line edit, since the resulting FocusOut would
        // tell the completion that the field was left.
        row->setFocusPolicy(Qt::NoFocus);
        row->setCursor(Qt::PointingHandCursor);
        row->setAccessibleName(QString::fromStdString(suggestion.formatted()));
        auto* content = new QHBoxLayout(row);
        content->setContentsMargins(8, 3, 8, 3);
        content->setSpacing(8);
        auto* icon = new PlainLabel(row);
        const bool fromBook = suggestion.source == ContactSuggestion::Source::addressBook;
        icon->setPixmap(Icons::tinted(fromBook ? QStringLiteral("person.crop.circle") : QStringLiteral("envelope"),
            DesignTokens::color(CVColor::textTertiary))
                            .pixmap(14, 14));
        content->addWidget(icon);
        const bool named = !suggestion.name.empty();
        if (named) {
            content->addWidget(new PlainLabel(QString::fromStdString(suggestion.name), row));
        }
        auto* email = new PlainLabel(QString::fromStdString(suggestion.email), row);
        email->setStyleSheet(QStringLiteral("color: %1;")
                                 .arg(DesignTokens::styleColor(named ? CVColor::textSecondary : CVColor::textPrimary)));
        content->addWidget(email);
        content->addStretch(1);
        // A push button sizes itself by its own text and icon and ignores a layout placed inside
        // it. The height is therefore taken from the content: the 14 pixel icon with margins of 3
        // above and below needs at least 20.
        row->setMinimumHeight(content->sizeHint().height());
        // The suggestion is copied into the handler, because the reference points into a list that
        // may have been replaced by the time of the click.
        connect(row, &QPushButton::clicked, this, [this, suggestion] { completion_->accept(suggestion); });
        rows_->addWidget(row);
    }
    boxSpace_->setVisible(!suggestions.empty());
    // New rows have no style yet, so they are coloured here without waiting for the highlight to
    // change.
    showHighlight();
}

void RecipientField::showHighlight()
{
    const QString selected = DesignTokens::styleColor(CVColor::bgSelected);
    // Layout position and suggestion index are the same number. If the highlighted index matches
    // no row, every row turns transparent.
    for (int index = 0; index < rows_->count(); ++index) {
        if (QWidget* row = rows_->itemAt(index)->widget()) {
            row->setStyleSheet(
                QStringLiteral("QPushButton { border: none; border-radius: 4px; text-align: left; "
                               "background: %1; }")
                    .arg(index == completion_->highlighted() ? selected : QStringLiteral("transparent")));
        }
    }
}

}  // namespace corvane

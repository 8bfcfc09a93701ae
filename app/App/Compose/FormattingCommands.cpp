/*
 * Carries out the format bar's commands by reading the selection as pieces of uniform format,
 * changing a copy of each format and writing it back. Bold, italic, underline, strikethrough,
 * links and stripping all go through reformat(); with a caret, the trait and line toggles change
 * the typing format instead. toggleList() works on whole paragraphs, so it also acts on a caret's
 * paragraph, and it edits text as well as block formats.
 */
#include "App/Compose/FormattingCommands.h"

#include "App/Compose/ComposeDocument.h"
#include "Compose/ComposeHTML.h"
#include "Compose/FormattingRules.h"
#include "Compose/RichBody.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace corvane::FormattingCommands {

namespace {

struct Span {
    int start;
    int end;
    QTextCharFormat format;
};

// The formatted pieces of [start, end), clipped to it; read before any of them changes.
std::vector<Span> spans(const QTextDocument& document, int start, int end)
{
    std::vector<Span> result;
    for (QTextBlock block = document.findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // A fragment can begin before the selection or run past it. For a selection of 12 to
            // 30, a fragment at 10 of length 5 gives the piece 12 to 15.
            const int from = std::max(fragment.position(), start);
            const int to = std::min(fragment.position() + fragment.length(), end);
            if (from < to) {
                result.push_back({from, to, fragment.charFormat()});
            }
        }
    }
    return result;
}

// Gives each piece of the selection the format `change` makes of its own, in one undo step.
void reformat(QTextCursor& cursor, const std::function<void(QTextCharFormat&)>& change)
{
    // A cursor of its own, so the caller's selection stays as it was. Changing formats moves no
    // text, which keeps the positions read by spans() valid through the loop.
    QTextCursor edit(cursor.document());
    edit.beginEditBlock();
    for (auto span : spans(*cursor.document(), cursor.selectionStart(), cursor.selectionEnd())) {
        change(span.format);
        edit.setPosition(span.start);
        edit.setPosition(span.end, QTextCursor::KeepAnchor);
        // Replaces the whole format instead of merging, because a merge cannot take a property
        // away, as removeLink() needs. What `change` leaves alone survives, since each piece
        // starts from its own format.
        edit.setCharFormat(span.format);
    }
    edit.endEditBlock();
}

bool hasTrait(const QTextCharFormat& format, Trait trait)
{
    // Weights heavier than Bold count as bold too, so toggling takes them down to Normal.
    return trait == Trait::bold ? format.fontWeight() >= QFont::Bold : format.fontItalic();
}

void setTrait(QTextCharFormat& format, Trait trait, bool on)
{
    if (trait == Trait::bold) {
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
    } else {
        format.setFontItalic(on);
    }
}

bool hasLine(const QTextCharFormat& format, Line line)
{
    return line == Line::underline ? format.fontUnderline() : format.fontStrikeOut();
}

void setLine(QTextCharFormat& format, Line line, bool on)
{
    if (line == Line::underline) {
        format.setFontUnderline(on);
    } else {
        format.setFontStrikeOut(on);
    }
}

void removeLink(QTextCharFormat& format)
{
    format.setAnchor(false);
    format.clearProperty(QTextFormat::AnchorHref);
}

}  // namespace

bool toggleTrait(QTextCursor& cursor, Trait trait)
{
    if (!cursor.hasSelection()) {
        QTextCharFormat typing = cursor.charFormat();
        setTrait(typing, trait, !hasTrait(typing, trait));
        // Without a selection this sets only the format of what is typed next; no text changes,
        // hence false.
        cursor.setCharFormat(typing);
        return false;
    }
    const auto pieces = spans(*cursor.document(), cursor.selectionStart(), cursor.selectionEnd());
    // Bold on half the selection makes the rest bold; a second call then finds it on every piece
    // and removes it from all.
    const bool allHave
        = std::all_of(pieces.begin(), pieces.end(), [&](const Span& span) { return hasTrait(span.format, trait); });
    reformat(cursor, [&](QTextCharFormat& format) { setTrait(format, trait, !allHave); });
    return true;
}

bool toggleLine(QTextCursor& cursor, Line line)
{
    if (!cursor.hasSelection()) {
        QTextCharFormat typing = cursor.charFormat();
        setLine(typing, line, !hasLine(typing, line));
        cursor.setCharFormat(typing);
        return false;
    }
    QTextCursor first(cursor.document());
    // A cursor reports the format of the character before it, so one step in reads the first
    // selected character: for a selection from 4 to 9, position 5 gives the character at 4. Unlike
    // toggleTrait(), the rest of the selection has no say.
    first.setPosition(cursor.selectionStart() + 1);
    const bool remove = hasLine(first.charFormat(), line);
    reformat(cursor, [&](QTextCharFormat& format) { setLine(format, line, !remove); });
    return true;
}

LinkResult setLink(QTextCursor& cursor, const QString& text)
{
    if (!cursor.hasSelection()) {
        return LinkResult::unchanged;
    }
    // The text is judged before anything is touched, so an invalid link leaves the document and
    // its undo history alone.
    const auto target = FormattingRules::linkTarget(text.toStdString());
    switch (target.kind) {
    case FormattingRules::LinkTarget::Kind::invalid:
        return LinkResult::invalid;
    case FormattingRules::LinkTarget::Kind::remove:
        reformat(cursor, removeLink);
        return LinkResult::changed;
    case FormattingRules::LinkTarget::Kind::link:
        reformat(cursor, [&](QTextCharFormat& format) {
            format.setAnchor(true);
            format.setAnchorHref(QString::fromStdString(target.url));
        });
        return LinkResult::changed;
    }
    return LinkResult::unchanged;
}

bool toggleList(QTextCursor& cursor)
{
    QTextDocument& document = *cursor.document();
    const QTextBlock first = document.findBlock(cursor.selectionStart());
    // A selection that ends at the very start of a paragraph takes in that paragraph as well.
    const QTextBlock last = document.findBlock(cursor.selectionEnd());
    // Qt counts the final paragraph separator, so an empty document has one character and a body
    // length of 0; it can then only gain a list item.
    const int bodyLength = document.characterCount() - 1;
    const QTextBlock probe = document.findBlock(static_cast<int>(
        FormattingRules::listProbe(static_cast<std::size_t>(bodyLength), static_cast<std::size_t>(first.position()))));
    const bool remove = bodyLength > 0 && probe.blockFormat().boolProperty(ComposeDocument::listItemProperty);

    std::vector<int> starts;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        starts.push_back(block.position());
        if (block == last) {
            break;
        }
    }
    QTextCursor edit(&document);
    edit.beginEditBlock();
    // From the last paragraph up, so that the earlier positions hold while text changes.
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        edit.setPosition(*it);
        if (remove) {
            const QString text = edit.block().text();
            const std::string utf8 = text.toStdString();
            const auto kept = QString::fromStdString(std::string(ComposeHTML::stripListMarker(utf8)));
            // The marker's length is the difference between the two texts, counted in QString
            // units as cursor positions are. If 12 units become 10, the first 2 are removed; a
            // paragraph without a marker gives 0 and loses no text.
            edit.setPosition(*it + static_cast<int>(text.size() - kept.size()), QTextCursor::KeepAnchor);
            edit.removeSelectedText();
            edit.setBlockFormat(QTextBlockFormat());
        } else {
            // The empty character format keeps the marker from taking on bold or a link from the
            // text beside it.
            edit.insertText(QString::fromStdString(std::string(RichBody::listMarker)), QTextCharFormat());
            edit.setBlockFormat(ComposeDocument::listItemFormat());
        }
    }
    edit.endEditBlock();
    return true;
}

void stripFormatting(QTextDocument& document)
{
    QTextCursor all(&document);
    all.select(QTextCursor::Document);
    reformat(all, [](QTextCharFormat& format) {
        // An image is held in its character format, so its piece is written back unchanged.
        if (format.isImageFormat()) {
            return;
        }
        format.setFontWeight(QFont::Normal);
        format.setFontItalic(false);
        format.setFontUnderline(false);
        format.setFontStrikeOut(false);
        removeLink(format);
    });
}

}  // namespace corvane::FormattingCommands

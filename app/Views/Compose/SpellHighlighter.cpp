/*
 * Underlines misspelled words in a text document and offers replacements for them.
 * QSyntaxHighlighter calls highlightBlock for a block whose text has changed; it cuts the block
 * into words, and misspelled first filters out what is not worth checking before it asks the
 * dictionary.
 */
#include "Views/Compose/SpellHighlighter.h"

#include <QTextCharFormat>

namespace corvane {

SpellHighlighter::SpellHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document)
    , checker_(SpellChecker::system())
{
}

// An empty string is rejected before front() is read, which needs at least one character.
bool SpellHighlighter::checked(const QString& word)
{
    if (word.isEmpty() || !word.front().isLetter()) {
        return false;
    }
    return std::none_of(word.begin(), word.end(), [](QChar c) { return c.isDigit() || c == u'@' || c == u'_'; });
}

bool SpellHighlighter::misspelled(const QString& word) const
{
    return checked(word) && !checker_.correct(word.toStdString());
}

QStringList SpellHighlighter::suggestions(const QString& word) const
{
    QStringList result;
    for (const std::string& suggestion : checker_.suggestions(word.toStdString())) {
        result.push_back(QString::fromStdString(suggestion));
    }
    return result;
}

void SpellHighlighter::highlightBlock(const QString& text)
{
    QTextCharFormat wrong;
    wrong.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    wrong.setUnderlineColor(Qt::red);
    // Each run of non-blank characters without the punctuation around it; one that holds an
    // address, a path or a number is no word.
    const qsizetype length = text.size();
    qsizetype position = 0;
    while (position < length) {
        while (position < length && text[position].isSpace()) {
            ++position;
        }
        qsizetype end = position;
        while (end < length && !text[end].isSpace()) {
            ++end;
        }
        qsizetype start = position;
        qsizetype stop = end;
        // Moving on before the word is examined lets the continue below skip it without looping on
        // the same run.
        position = end;
        // For "(don't," start moves to 1 and stop back to 6, leaving "don't" with its inner
        // apostrophe. A run without letters, such as "2024", shrinks to an empty word, which
        // checked() turns away.
        while (start < stop && !text[start].isLetter()) {
            ++start;
        }
        while (stop > start && !text[stop - 1].isLetter()) {
            --stop;
        }
        const QString word = text.mid(start, stop - start);
        if (word.contains(u'.') || word.contains(u'/') || word.contains(u':')) {
            continue;
        }
        if (misspelled(word)) {
            setFormat(static_cast<int>(start), static_cast<int>(stop - start), wrong);
        }
    }
}

}  // namespace corvane

#pragma once

#include "Platform/SpellChecker.h"

#include <QStringList>
#include <QSyntaxHighlighter>

namespace corvane {

// Marks the words that neither the English nor the Swedish dictionary knows with a wavy red
// underline as the user writes; the marks are drawn over the text and never become part of it.
// GUI thread.
class SpellHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    explicit SpellHighlighter(QTextDocument* document);

    // Whether a word needs checking at all: not numbers, addresses or words with digits.
    static bool checked(const QString& word);
    bool misspelled(const QString& word) const;
    QStringList suggestions(const QString& word) const;

protected:
    void highlightBlock(const QString& text) override;

private:
    SpellChecker checker_;
};

}  // namespace corvane

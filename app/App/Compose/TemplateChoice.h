#pragma once

#include "App/Settings/StoredTexts.h"

#include <QString>

#include <vector>

namespace corvane {

// What the template picker shows and where its highlight stands: the templates whose name or
// else body holds the search text (trimmed of blanks, any letter case; subjects are not searched),
// in the stored order. The highlight wraps at both ends and goes back to the first row whenever
// the search changes.
class TemplateChoice {
public:
    void setTemplates(std::vector<TemplateText> templates);
    const std::vector<TemplateText>& templates() const noexcept { return templates_; }
    void setQuery(const QString& query);
    const QString& query() const noexcept { return query_; }

    // Computed afresh on every call.
    std::vector<TemplateText> matches() const;
    int highlighted() const noexcept { return highlighted_; }
    // Moves the highlight by the step; false, and nothing moves, when nothing matches (the key
    // then does its usual work in the search field).
    bool move(int step);
    // The highlighted match; nothing when the highlight is outside the matches.
    std::optional<TemplateText> chosen() const;

    // A body on one line: every line feed becomes a space.
    static QString oneLine(const QString& body);

private:
    std::vector<TemplateText> templates_;
    QString query_;
    int highlighted_ = 0;
};

}  // namespace corvane

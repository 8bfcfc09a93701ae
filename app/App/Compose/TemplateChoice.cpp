/*
 * Filters the stored templates by the typed text and keeps the highlight as an index into the
 * filtered list, not into the stored one. Since the matches are worked out again on each request,
 * both setters put the index back to 0 to keep it from pointing at a row of an earlier list.
 */
#include "App/Compose/TemplateChoice.h"

namespace corvane {

namespace {

// Spaces, tabs and the other space separators, but not line breaks.
bool isBlank(QChar character)
{
    // The tab is named separately because Unicode classes it as a control character, not as a
    // space separator.
    return character == QLatin1Char('\t') || character.category() == QChar::Separator_Space;
}

QString searchText(const QString& query)
{
    qsizetype begin = 0;
    qsizetype end = query.size();
    while (begin < end && isBlank(query[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(query[end - 1])) {
        --end;
    }
    // For "  Hej du " begin stops at 2 and end at 8, which gives "hej du"; a text of blanks only
    // gives an empty one.
    return query.mid(begin, end - begin).toLower();
}

}  // namespace

void TemplateChoice::setTemplates(std::vector<TemplateText> templates)
{
    templates_ = std::move(templates);
    highlighted_ = 0;
}

void TemplateChoice::setQuery(const QString& query)
{
    query_ = query;
    highlighted_ = 0;
}

std::vector<TemplateText> TemplateChoice::matches() const
{
    const QString search = searchText(query_);
    if (search.isEmpty()) {
        return templates_;
    }
    std::vector<TemplateText> found;
    for (const TemplateText& text : templates_) {
        if (text.name.toLower().contains(search) || text.body.toLower().contains(search)) {
            found.push_back(text);
        }
    }
    return found;
}

bool TemplateChoice::move(int step)
{
    const int count = static_cast<int>(matches().size());
    if (count == 0) {
        return false;
    }
    // The remainder keeps the sign of a negative sum, hence the second one: with 3 matches, step
    // -1 from row 0 gives -1, then 2.
    highlighted_ = ((highlighted_ + step) % count + count) % count;
    return true;
}

std::optional<TemplateText> TemplateChoice::chosen() const
{
    const std::vector<TemplateText> found = matches();
    if (highlighted_ < 0 || highlighted_ >= static_cast<int>(found.size())) {
        return std::nullopt;
    }
    return found[static_cast<std::size_t>(highlighted_)];
}

QString TemplateChoice::oneLine(const QString& body)
{
    QString line = body;
    return line.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

}  // namespace corvane

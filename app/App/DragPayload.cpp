/*
 * Writes dragged messages and folders as prefixed text and reads such text back. messages() and
 * folder() build the text, mimeData() wraps it for the drag, and strings() takes it out of a drop
 * for messageIds(), isFolder() and folderId() to examine. Both readers check the prefix before
 * anything else and leave the numbers to parseId().
 */
#include "App/DragPayload.h"

#include <QMimeData>

#include <charconv>
#include <string>

namespace corvane::DragPayload {

QString messages(const std::vector<std::int64_t>& ids)
{
    QString text = QString::fromLatin1(messagesPrefix.data(), qsizetype(messagesPrefix.size()));
    for (std::size_t index = 0; index < ids.size(); ++index) {
        if (index > 0) {
            text += u',';
        }
        text += QString::number(ids[index]);
    }
    return text;
}

QString folder(std::int64_t mailboxId)
{
    return QString::fromLatin1(folderPrefix.data(), qsizetype(folderPrefix.size())) + QString::number(mailboxId);
}

std::optional<std::int64_t> parseId(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // One sign at most has been removed, so a second one, as in "+-5", fails here along with
    // blanks and a lone sign.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    // With the sign put back, from_chars refuses what does not fit, including the one value
    // (INT64_MIN) whose magnitude alone would not.
    const std::string digits = (negative ? "-" : "") + std::string(text);
    std::int64_t value = 0;
    // from_chars takes a leading minus but no plus, which is why a plus was dropped rather than
    // put back.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::vector<std::int64_t>> messageIds(const QString& text)
{
    // Kept in a named string because rest is a view into it throughout the loop.
    const std::string utf8 = text.toStdString();
    if (!utf8.starts_with(messagesPrefix)) {
        return std::nullopt;
    }
    std::vector<std::int64_t> ids;
    std::string_view rest = std::string_view(utf8).substr(messagesPrefix.size());
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        // Without a comma the length is npos and the piece is all that remains.
        // "corvane-messages:4,x,,7" gives 4 and 7.
        if (const std::optional<std::int64_t> id = parseId(rest.substr(0, comma))) {
            ids.push_back(*id);
        }
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return ids;
}

bool isFolder(const QString& text)
{
    return text.toStdString().starts_with(folderPrefix);
}

std::optional<std::int64_t> folderId(const QString& text)
{
    const std::string utf8 = text.toStdString();
    if (!utf8.starts_with(folderPrefix)) {
        // A wrong prefix and a bad number give the same answer, so isFolder() is needed to tell
        // them apart.
        return std::nullopt;
    }
    return parseId(std::string_view(utf8).substr(folderPrefix.size()));
}

std::unique_ptr<QMimeData> mimeData(const QString& text)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    data->setData(QString::fromLatin1(mimeType), text.toUtf8());
    return data;
}

QStringList strings(const QMimeData& data)
{
    const QString type = QString::fromLatin1(mimeType);
    // The private type wins although mimeData() sets plain text too, so one drag yields one
    // string, not two.
    if (data.hasFormat(type)) {
        return {QString::fromUtf8(data.data(type))};
    }
    if (data.hasText()) {
        return {data.text()};
    }
    return {};
}

}  // namespace corvane::DragPayload

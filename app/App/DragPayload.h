#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class QMimeData;

// The text forms of dragged messages and folders. Drops arrive as text from any application, so
// every id is parsed strictly: an optional sign and decimal digits, nothing else, within 64 bits.
namespace corvane::DragPayload {

inline constexpr std::string_view messagesPrefix = "corvane-messages:";
inline constexpr std::string_view folderPrefix = "corvane-folder:";
// Our own drags carry the text under this type too, so a drop can tell them from plain text.
inline constexpr const char* mimeType = "application/x-corvane-item";

// "corvane-messages:" and the ids in decimal joined by ",".
QString messages(const std::vector<std::int64_t>& ids);
// "corvane-folder:" and the id in decimal.
QString folder(std::int64_t mailboxId);

// Nothing unless the text starts with "corvane-messages:"; pieces that are no id are dropped,
// order and repeats kept, possibly none.
std::optional<std::vector<std::int64_t>> messageIds(const QString& text);
// Whether the text is a folder text at all (then folderId may still be nothing).
bool isFolder(const QString& text);
// The id of a folder text; nothing when the text is none or its rest is no id.
std::optional<std::int64_t> folderId(const QString& text);
// An optional "+" or "-" and one or more ASCII digits, in range; nothing otherwise.
std::optional<std::int64_t> parseId(std::string_view text);

// The drag's data: the text as plain text and under mimeType.
std::unique_ptr<QMimeData> mimeData(const QString& text);
// The dropped strings: our own type when present, else the plain text; none for other data.
QStringList strings(const QMimeData& data);

}  // namespace corvane::DragPayload

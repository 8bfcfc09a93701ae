/*
 * Locates and empties the on-disk attachment folder; without a cache location from Qt there is no
 * path, and clearing swallows filesystem errors through the error_code overload so it can stay
 * noexcept.
 */
#include "App/AttachmentCache.h"

#include <QStandardPaths>
#include <QString>

#include <system_error>

namespace corvane::AttachmentCache {

std::optional<std::filesystem::path> directory()
{
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (caches.isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(caches.toStdString()) / "app.corvane.Corvane" / "Attachments";
}

void clear(const std::filesystem::path& directory) noexcept
{
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}

}  // namespace corvane::AttachmentCache

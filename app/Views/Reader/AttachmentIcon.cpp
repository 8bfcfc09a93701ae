/*
 * Maps a file name to a MIME type by its extension alone, and that type to a theme icon. The label
 * shows icon() at a fixed size; typeName() exposes the same lookup.
 */
#include "Views/Reader/AttachmentIcon.h"

#include "Views/Icons.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace corvane {

namespace {

QMimeType typeOf(const QString& filename)
{
    const QString extension = QFileInfo(filename).suffix();
    const QMimeDatabase database;
    if (!extension.isEmpty()) {
        // Only the last extension is matched, so "a.tar.gz" is looked up as "file.gz". The fixed
        // base name keeps the rest of the name out of the match, and the file need not exist.
        const QMimeType type
            = database.mimeTypeForFile(QStringLiteral("file.") + extension, QMimeDatabase::MatchExtension);
        if (type.isValid()) {
            return type;
        }
    }
    return database.mimeTypeForName(QStringLiteral("application/octet-stream"));
}

}  // namespace

AttachmentIcon::AttachmentIcon(const QString& filename, int size, QWidget* parent)
    : PlainLabel(parent)
{
    setObjectName(QStringLiteral("attachmentIcon"));
    setFixedSize(size, size);
    setAlignment(Qt::AlignCenter);
    setPixmap(icon(filename).pixmap(size, size));
}

QString AttachmentIcon::typeName(const QString& filename)
{
    return typeOf(filename).name();
}

QIcon AttachmentIcon::icon(const QString& filename)
{
    Icons::ensureTheme();
    const QMimeType type = typeOf(filename);
    const QIcon generic = QIcon::fromTheme(QStringLiteral("text-x-generic"));
    if (type.name() == QLatin1String("application/octet-stream")) {
        return generic;
    }
    // Tries the type's own icon, then its family's, then the generic document.
    return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), generic));
}

}  // namespace corvane

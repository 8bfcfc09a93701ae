/*
 * Turns symbol names into icons through one fixed table that pairs each symbol with a freedesktop
 * icon name. A lookup goes from symbol to theme name to the current icon theme, so the search
 * paths and theme name that ensureTheme() sets decide what is found. Tinted icons start from that
 * same lookup and are recoloured pixel by pixel, while dots are painted from nothing and need no
 * theme.
 */
#include "Views/Icons.h"

#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>

#include <array>
#include <cstring>

namespace corvane::Icons {

namespace {

// The array size is written out and must change with the rows: one row too many does not compile,
// while one too few leaves a pair of null pointers at the end that table() would hand out. Several
// symbols share an icon, as "minus" and "minus.circle" do, so the mapping cannot be read
// backwards. The first row also serves as the probe in ensureTheme().
constexpr std::array<std::pair<const char*, const char*>, 72> symbols{{
    {"tray.2", "mail-send-receive-symbolic"},
    {"tray", "mail-unread-symbolic"},
    {"person.crop.circle.badge.questionmark", "dialog-question-symbolic"},
    {"clock", "alarm-symbolic"},
    {"clock.arrow.circlepath", "appointment-soon-symbolic"},
    {"paperclip", "mail-attachment-symbolic"},
    {"flag", "mail-mark-important-symbolic"},
    {"doc", "document-edit-symbolic"},
    {"paperplane", "mail-send-symbolic"},
    {"trash", "user-trash-symbolic"},
    {"xmark.bin", "mail-mark-junk-symbolic"},
    {"archivebox", "folder-documents-symbolic"},
    {"folder", "folder-symbolic"},
    {"square.and.pencil", "mail-message-new-symbolic"},
    {"exclamationmark.triangle.fill", "dialog-warning-symbolic"},
    {"checkmark.circle.fill", "object-select-symbolic"},
    {"exclamationmark.triangle", "dialog-warning-symbolic"},
    {"exclamationmark.icloud", "network-error-symbolic"},
    {"pause.circle", "media-playback-pause-symbolic"},
    {"wifi.slash", "network-offline-symbolic"},
    {"plus", "list-add-symbolic"},
    {"minus", "list-remove-symbolic"},
    {"minus.circle", "list-remove-symbolic"},
    {"ellipsis.circle", "view-more-symbolic"},
    {"gearshape", "emblem-system-symbolic"},
    {"at", "system-users-symbolic"},
    {"keyboard", "input-keyboard-symbolic"},
    {"line.3.horizontal.decrease.circle", "view-sort-descending-symbolic"},
    {"text.badge.plus", "folder-templates-symbolic"},
    {"hand.raised", "preferences-system-privacy-symbolic"},
    {"sparkles", "starred-symbolic"},
    {"magnifyingglass", "edit-find-symbolic"},
    {"flag.fill", "emoji-flags-symbolic"},
    {"bell.badge.fill", "preferences-system-notifications-symbolic"},
    {"clock.badge.checkmark", "task-due-symbolic"},
    {"sidebar.left", "sidebar-show-symbolic"},
    {"envelope.open", "mail-read-symbolic"},
    {"envelope.badge", "mail-unread-symbolic"},
    // The theme has no crossed-out flag; the button's text says which way it goes.
    {"flag.slash", "mail-mark-important-symbolic"},
    {"shield.lefthalf.filled", "security-medium-symbolic"},
    {"exclamationmark.shield", "security-low-symbolic"},
    {"square.and.arrow.down.on.square", "document-save-symbolic"},
    {"command", "system-run-symbolic"},
    {"chevron.down", "go-down-symbolic"},
    {"chevron.up", "go-up-symbolic"},
    {"folder.badge.plus", "folder-new-symbolic"},
    {"envelope", "mail-unread-symbolic"},
    {"arrowshape.turn.up.left", "mail-reply-sender-symbolic"},
    {"arrowshape.turn.up.left.2", "mail-reply-all-symbolic"},
    {"arrowshape.turn.up.right", "mail-forward-symbolic"},
    {"printer", "document-print-symbolic"},
    {"doc.plaintext", "text-x-generic-symbolic"},
    {"person.crop.circle", "avatar-default-symbolic"},
    {"arrow.down.circle", "folder-download-symbolic"},
    {"bold", "format-text-bold-symbolic"},
    {"italic", "format-text-italic-symbolic"},
    {"underline", "format-text-underline-symbolic"},
    {"strikethrough", "format-text-strikethrough-symbolic"},
    {"list.bullet", "view-list-bullet-symbolic"},
    {"link", "insert-link-symbolic"},
    {"paperplane.fill", "mail-send-symbolic"},
    {"xmark.circle.fill", "window-close-symbolic"},
    {"envelope.badge.shield.half.filled", "security-low-symbolic"},
    {"bell", "preferences-system-notifications-symbolic"},
    {"bell.badge", "task-due-symbolic"},
    {"info.circle", "dialog-information-symbolic"},
    {"power", "system-shutdown-symbolic"},
    {"checkmark.icloud", "network-server-symbolic"},
    {"desktopcomputer", "computer-symbolic"},
    {"icloud.and.arrow.down", "folder-download-symbolic"},
    {"doc.on.doc", "edit-copy-symbolic"},
    {"checkmark.circle", "emblem-ok-symbolic"},
}};

// Walks the table and compares whole names, case included, so "flag" never matches "flag.fill".
// The result points at a string literal and stays valid for the whole run; null means the symbol
// has no row.
const char* themeName(const QString& symbol)
{
    const QByteArray key = symbol.toUtf8();
    for (const auto& [name, icon] : symbols) {
        if (key == name) {
            return icon;
        }
    }
    return nullptr;
}

}  // namespace

// The span views static storage, so callers may keep it.
std::span<const std::pair<const char*, const char*>> table()
{
    return symbols;
}

void ensureTheme()
{
    // The offscreen platform searches only the resources; the freedesktop folders hold the themes.
    QStringList searchPaths = QIcon::themeSearchPaths();
    // Folders are appended only when absent, so the paths already set keep their precedence and a
    // second call adds nothing twice.
    for (const QString& folder : QStandardPaths::locateAll(
             QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory)) {
        if (!searchPaths.contains(folder)) {
            searchPaths << folder;
        }
    }
    QIcon::setThemeSearchPaths(searchPaths);
    // The search paths must be set before this test, because the icon is looked up in them. A
    // desktop theme that has the first symbol's icon is kept; one without it is replaced as a
    // whole.
    if (QIcon::themeName().isEmpty() || !QIcon::hasThemeIcon(QString::fromLatin1(symbols.front().second))) {
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
}

QIcon icon(const QString& symbol)
{
    const char* name = themeName(symbol);
    return name ? QIcon::fromTheme(QString::fromLatin1(name)) : QIcon();
}

QIcon tinted(const QString& symbol, const QColor& color)
{
    const QIcon source = icon(symbol);
    // A null source would give null pixmaps, which a painter cannot draw on, so the null icon goes
    // back to the caller as it is.
    if (source.isNull()) {
        return source;
    }
    QIcon result;
    for (const int size : {16, 24, 32}) {
        QPixmap pixmap = source.pixmap(size, size);
        QPainter painter(&pixmap);
        // SourceIn keeps the alpha already in the pixmap and takes the colour from the fill, so
        // the shape and its soft edges survive. The fill covers the pixmap's own rectangle because
        // a theme may return a smaller picture than was asked for.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), color);
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

QIcon dot(const QColor& color, int diameter)
{
    QIcon result;
    for (const int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        // A new pixmap's contents are undefined, so it is cleared before the circle is drawn.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // The diameter is meant for a 16-pixel icon and grows with the size. A diameter of 8 gives
        // 8, 12 and 16 pixels at sizes 16, 24 and 32, with the circle starting at 4, 6 and 8 so
        // that it stays centred.
        const double scaled = diameter * size / 16.0;
        painter.drawEllipse(QRectF((size - scaled) / 2, (size - scaled) / 2, scaled, scaled));
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

}  // namespace corvane::Icons

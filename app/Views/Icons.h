#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

#include <span>
#include <utility>

// The symbols the views name, drawn from the freedesktop icon theme. The table names icons that
// the Adwaita theme (installed by scripts/bootstrap) has, so no symbol is blank on a fresh machine.
namespace corvane::Icons {

// Every symbol with its theme icon name.
std::span<const std::pair<const char*, const char*>> table();

// Makes the theme lookup work where the platform names no theme (offscreen, bare X sessions).
void ensureTheme();

// The symbol's icon; a null icon for a symbol the table lacks.
QIcon icon(const QString& symbol);
// The symbol's icon in one colour, as an account tint or a status colour.
QIcon tinted(const QString& symbol, const QColor& color);
// A filled circle of `diameter` points in the colour, centred in the icon: an account's colour dot.
QIcon dot(const QColor& color, int diameter = 8);

}  // namespace corvane::Icons

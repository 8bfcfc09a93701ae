/*
 * Turns design tokens into Qt colours for the light or dark appearance, which is judged from the
 * application's palette. An account's stored string goes through accountColorFromRawValue() to a
 * palette case, through token() to a colour token and through color() to a QColor. A string that
 * matches no case ends at the default accent.
 */
#include "Views/DesignTokens.h"

#include "Platform/Ascii.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <string>

namespace corvane::DesignTokens {

Appearance currentAppearance()
{
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness()
        ? Appearance::dark
        : Appearance::light;
}

QColor color(const ColorToken& token, Appearance appearance)
{
    // fromRgba() keeps the token's alpha, which the QColor constructor for a QRgb would drop.
    return QColor::fromRgba(appearance == Appearance::dark ? token.dark : token.light);
}

QString styleColor(const ColorToken& token, Appearance appearance)
{
    return color(token, appearance).name(QColor::HexArgb);
}

std::optional<ColorToken> named(std::string_view name)
{
    const auto found = std::find_if(
        CVColor::all.begin(), CVColor::all.end(), [&](const ColorToken& token) { return token.name == name; });
    if (found == CVColor::all.end()) {
        return std::nullopt;
    }
    return *found;
}

std::optional<CVAccountColor> accountColorFromRawValue(std::string_view rawValue)
{
    const auto& raws = CVAccountColors::rawValues;
    const auto found = std::find(raws.begin(), raws.end(), rawValue);
    if (found == raws.end()) {
        return std::nullopt;
    }
    // The position is the enum value, so rawValues must list the cases in the enum's order from
    // zero; rawValue() relies on the same order.
    return static_cast<CVAccountColor>(found - raws.begin());
}

std::string_view rawValue(CVAccountColor accountColor)
{
    return CVAccountColors::rawValues.at(static_cast<std::size_t>(accountColor));
}

ColorToken token(CVAccountColor accountColor)
{
    // A copy, since the text behind a string_view cannot be changed; "blue" would become "Blue"
    // and the name looked up "CVAccountBlue".
    std::string name(rawValue(accountColor));
    name.front() = Ascii::toUpper(name.front());
    // The generator refuses a palette entry without its colour, so the lookup always finds one.
    return named("CVAccount" + name).value_or(CVColor::accentDefault);
}

QColor accountColor(std::string_view stored, Appearance appearance)
{
    const auto palette = accountColorFromRawValue(stored);
    return color(palette ? token(*palette) : CVColor::accentDefault, appearance);
}

}  // namespace corvane::DesignTokens

#pragma once

#include "CVTokens.h"

#include <QColor>
#include <QString>

#include <optional>
#include <string_view>

// The design tokens (packages/design-tokens) as the views use them: every colour, spacing and
// corner radius of a view comes from here where a token exists.
namespace corvane::DesignTokens {

enum class Appearance { light, dark };

// Dark when the application palette's window colour is darker than its text.
Appearance currentAppearance();

QColor color(const ColorToken& token, Appearance appearance = currentAppearance());
// The colour as a style sheet writes it, alpha included ("#AARRGGBB").
QString styleColor(const ColorToken& token, Appearance appearance = currentAppearance());

// The colour token of that name ("CVTextSecondary"), or none.
std::optional<ColorToken> named(std::string_view name);

// The case whose raw value is exactly `rawValue` (case-sensitive, untrimmed), or none.
std::optional<CVAccountColor> accountColorFromRawValue(std::string_view rawValue);
std::string_view rawValue(CVAccountColor accountColor);
// "CVAccount" and the raw value with its first letter upper-cased.
ColorToken token(CVAccountColor accountColor);

// How every view shows an account's stored colour: its palette colour, or the default accent
// for a string that is none of the palette's raw values.
QColor accountColor(std::string_view stored, Appearance appearance = currentAppearance());

}  // namespace corvane::DesignTokens

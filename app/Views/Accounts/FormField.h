#pragma once

#include <QString>

class QFormLayout;
class QLabel;
class QSpinBox;
class QWidget;

// The labelled rows of the account windows' forms: every form's label column is as wide, so the
// fields of one window line up. GUI thread only.
namespace corvane::FormField {

inline constexpr int labelWidth = 120;

// An empty form with the account windows' label alignment and spacing; the caller owns it until
// it is set on a widget or added to a layout.
QFormLayout* form();

// A row's label, at least `labelWidth` wide.
QLabel* label(const QString& text, QWidget* parent);

// A port number field: 1 to 65535, typed rather than stepped, without a group separator in any
// language (993 shows as 993).
QSpinBox* port(QWidget* parent, const char* name);

}  // namespace corvane::FormField

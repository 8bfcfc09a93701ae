#pragma once

#include "CVTokens.h"

#include <QString>

#include <optional>

class QComboBox;
class QFormLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace corvane {

class AppContext;
struct ChoicePreference;

// The pieces every settings pane is built from: a page of grouped sections, the secondary notes
// under a control, and the pickers bound to a user default. GUI thread only.
namespace SettingsForm {

enum class TextSize { body, callout, caption };

// The pane's column of sections.
QVBoxLayout* page(QWidget& pane);
// A framed section with its header (none when empty), added to the page; rows go into the form.
QFormLayout* section(QVBoxLayout& page, const QString& header, const char* name);
// A wrapping text in the secondary colour.
QLabel* note(const QString& text, QWidget* parent, TextSize size = TextSize::callout);
// The widget's text colour.
void setTextColor(QWidget& widget, const ColorToken& token);
// A saved note, or the error of a failed save in the danger colour; hidden while neither.
void showOutcome(QLabel& label, bool saved, const std::optional<QString>& error);
// Sets the text's font size role on the widget.
void setTextSize(QWidget& widget, TextSize size);
// A picker of the preference's options that shows the stored value and writes the user default
// only when the user picks an option; it follows changes of the key made elsewhere.
QComboBox* picker(const ChoicePreference& preference, AppContext& context, QWidget* parent);

}  // namespace SettingsForm

}  // namespace corvane

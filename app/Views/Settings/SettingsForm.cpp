/*
 * Assembles settings widgets from small helpers that build on each other: a note gets its colour
 * and size through setTextColor and setTextSize, and showOutcome recolours such a label later.
 * Results come back as plain pointers whose lifetime belongs to their Qt parent. A picker is tied
 * to AppContext both ways: the user's choice goes into the user default, and a change signal for
 * the same key brings the stored value back into the combo.
 */
#include "Views/Settings/SettingsForm.h"

#include "App/AppContext.h"
#include "App/Settings/ChoicePreference.h"
#include "Views/Accounts/FormField.h"
#include "Views/DesignTokens.h"
#include "Views/PlainLabel.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace corvane::SettingsForm {

QVBoxLayout* page(QWidget& pane)
{
    auto* column = new QVBoxLayout(&pane);
    column->setSpacing(12);
    return column;
}

QFormLayout* section(QVBoxLayout& page, const QString& header, const char* name)
{
    auto* box = new QGroupBox(header, page.parentWidget());
    box->setObjectName(QString::fromLatin1(name));
    QFormLayout* form = FormField::form();
    box->setLayout(form);
    page.addWidget(box);
    return form;
}

void setTextSize(QWidget& widget, TextSize size)
{
    // Starts from the widget's own font so that family and weight stay; the size comes from the
    // application font, so repeated calls do not shrink it further. With a 10 pt base, callout
    // gives 9.2 pt and caption 8.2 pt.
    QFont font = widget.font();
    const QFont base = QApplication::font();
    switch (size) {
    case TextSize::body:
        font.setPointSizeF(base.pointSizeF());
        break;
    case TextSize::callout:
        font.setPointSizeF(base.pointSizeF() * 0.92);
        break;
    case TextSize::caption:
        font.setPointSizeF(base.pointSizeF() * 0.82);
        break;
    }
    widget.setFont(font);
}

void setTextColor(QWidget& widget, const ColorToken& token)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, DesignTokens::color(token));
    widget.setPalette(palette);
}

void showOutcome(QLabel& label, bool saved, const std::optional<QString>& error)
{
    // An error wins over saved: with both given, the error text shows in the danger colour. With
    // neither, the label still gets the saved text but stays hidden.
    label.setVisible(saved || error);
    label.setText(error.value_or(qtTrId("settings.compose.saved")));
    setTextColor(label, error ? CVColor::statusDanger : CVColor::textSecondary);
}

QLabel* note(const QString& text, QWidget* parent, TextSize size)
{
    auto* label = new PlainLabel(text, parent);
    label->setWordWrap(true);
    setTextColor(*label, CVColor::textSecondary);
    setTextSize(*label, size);
    return label;
}

QComboBox* picker(const ChoicePreference& preference, AppContext& context, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    const QString key = QString::fromLatin1(preference.key);
    combo->setObjectName(key);
    for (const ChoicePreference::Option& option : preference.options) {
        combo->addItem(QCoreApplication::translate(nullptr, option.title), QString::fromLatin1(option.value));
    }
    // Holds the preference and the context by reference, so both must outlive the combo.
    const auto show = [combo, &preference, &context, key] {
        combo->setCurrentIndex(preference.shownIndex(context.userDefault(key)));
    };
    show();
    // Only a choice of the user is written, never what the picker shows on its own.
    QObject::connect(combo, &QComboBox::activated, combo, [combo, &context, key](int index) {
        context.setUserDefault(key, combo->itemData(index));
    });
    QObject::connect(&context, &AppContext::userDefaultChanged, combo, [show, key](const QString& changed) {
        if (changed == key) {
            show();
        }
    });
    return combo;
}

}  // namespace corvane::SettingsForm

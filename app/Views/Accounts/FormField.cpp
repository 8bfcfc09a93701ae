/*
 * Creates the form layout, row labels and port boxes with shared settings, so that separately
 * built forms look alike.
 */
#include "Views/Accounts/FormField.h"

#include "Views/DesignTokens.h"
#include "Views/PlainLabel.h"

#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

namespace corvane::FormField {

QFormLayout* form()
{
    auto* form = new QFormLayout();
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setHorizontalSpacing(static_cast<int>(CVSpace::s3));
    return form;
}

QLabel* label(const QString& text, QWidget* parent)
{
    auto* label = new PlainLabel(text, parent);
    // A minimum, not a fixed width: a longer translation can still widen the column beyond 120.
    label->setMinimumWidth(labelWidth);
    return label;
}

QSpinBox* port(QWidget* parent, const char* name)
{
    auto* port = new QSpinBox(parent);
    port->setObjectName(QString::fromLatin1(name));
    // The spin box itself keeps values in this range, so 0 can't be entered.
    port->setRange(1, 65535);
    port->setGroupSeparatorShown(false);
    port->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return port;
}

}  // namespace corvane::FormField

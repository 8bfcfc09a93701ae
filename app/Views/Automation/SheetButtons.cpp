/*
 * Lays out the cancel and confirm buttons that sheets share, wiring only the cancel one.
 */
#include "Views/Automation/SheetButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace corvane {

QHBoxLayout* sheetButtons(QDialog& sheet, QPushButton* confirm)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(qtTrId("picker.cancel"), &sheet);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Push buttons in a dialog are auto-default, so a focused cancel button would otherwise take
    // Return from the confirm button.
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, &sheet, &QDialog::reject);
    buttons->addWidget(cancel);
    confirm->setDefault(true);
    buttons->addWidget(confirm);
    return buttons;
}

}  // namespace corvane

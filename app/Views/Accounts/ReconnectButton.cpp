#include "Views/Accounts/ReconnectButton.h"

namespace corvane {

ReconnectButton::ReconnectButton(const Account& account, OpenAccountSetup open, QWidget* parent)
    : QPushButton(parent)
    , control_(ReconnectControl::of(account))
{
    setObjectName(QStringLiteral("reconnect"));
    setText(control_.title);
    setEnabled(control_.enabled);
    setToolTip(control_.toolTip);
    if (const auto target = control_.target) {
        connect(this, &QPushButton::clicked, this, [open = std::move(open), target = *target] {
            if (open) {
                open(target);
            }
        });
    }
}

}  // namespace corvane

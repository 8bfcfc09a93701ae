#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace corvane::Alerts {

// A message window with that icon, title and text, which is plain text: an address or a host from
// a message is shown as written, never as markup. The caller adds the buttons.
QMessageBox* message(QMessageBox::Icon icon, const QString& title, const QString& text, QWidget* parent);

// A warning window: the title bar holds only the application's name, `text` (which may be long,
// naming a folder or an address) is the message's first line and `detail` the body under it, both
// plain text, so nothing of it is cut off in a title bar. The caller adds the buttons.
QMessageBox* warning(const QString& text, const QString& detail, QWidget* parent);

}  // namespace corvane::Alerts

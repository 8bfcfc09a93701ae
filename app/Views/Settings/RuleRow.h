#pragma once

#include "Automation/MailRule.h"

#include <QString>
#include <QWidget>

namespace corvane {

// One rule in the rules pane: its switch, name and summary (at most two lines), Edit, and a menu
// with Run now and Delete. A double click anywhere edits. The row changes nothing itself; it
// only says what the user asked. GUI thread only.
class RuleRow : public QWidget {
    Q_OBJECT

public:
    RuleRow(const MailRule& rule, const QString& summary, QWidget* parent = nullptr);

signals:
    void toggled(bool enabled);
    void editRequested();
    void runRequested();
    void deleteRequested();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace corvane

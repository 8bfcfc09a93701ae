/*
 * Lays out one rule as a row of widgets and turns clicks into signals. The constructor copies what
 * it needs from the rule and the summary into the widgets and keeps neither, so a changed rule
 * needs a new row. The check box, the Edit button and the menu entries are connected straight to
 * the row's signals, and the owner decides what follows.
 */
#include "Views/Settings/RuleRow.h"

#include "Views/Icons.h"
#include "Views/PlainLabel.h"
#include "Views/PlainToolTip.h"
#include "Views/Settings/SettingsForm.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

RuleRow::RuleRow(const MailRule& rule, const QString& summary, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(8);

    auto* enabled = new QCheckBox(this);
    enabled->setObjectName(QStringLiteral("enabled"));
    enabled->setAccessibleName(qtTrId("rules.enabled"));
    enabled->setChecked(rule.enabled);
    row->addWidget(enabled, 0, Qt::AlignTop);
    // Connected after setChecked, so showing the stored state is not reported as a switch by the
    // user.
    connect(enabled, &QCheckBox::toggled, this, &RuleRow::toggled);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new PlainLabel(QString::fromStdString(rule.name), this);
    name->setObjectName(QStringLiteral("name"));
    QFont headline = name->font();
    headline.setBold(true);
    name->setFont(headline);
    texts->addWidget(name);
    QLabel* line = SettingsForm::note(summary, this, SettingsForm::TextSize::caption);
    line->setObjectName(QStringLiteral("summary"));
    line->setToolTip(plainToolTip(summary));
    // Two lines at most; the tool tip has the rest.
    line->setMaximumHeight(2 * QFontMetrics(line->font()).lineSpacing() + 2);
    // With a line spacing of 15 the limit above is 32 pixels. Aligning to the top keeps the start
    // of a longer summary in view and cuts off its end.
    line->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    texts->addWidget(line);
    row->addLayout(texts, 1);

    auto* edit = new QPushButton(qtTrId("rules.edit"), this);
    edit->setObjectName(QStringLiteral("edit"));
    edit->setAutoDefault(false);
    row->addWidget(edit, 0, Qt::AlignTop);
    connect(edit, &QPushButton::clicked, this, &RuleRow::editRequested);

    auto* more = new QToolButton(this);
    more->setObjectName(QStringLiteral("more"));
    more->setIcon(Icons::icon(QStringLiteral("ellipsis.circle")));
    more->setAccessibleName(qtTrId("rules.more"));
    more->setToolTip(qtTrId("rules.more"));
    more->setAutoRaise(true);
    // The button has no action of its own, so a plain click opens the menu at once.
    more->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(more);
    QAction* run = menu->addAction(qtTrId("rules.runNow"));
    run->setObjectName(QStringLiteral("runNow"));
    menu->addSeparator();
    QAction* remove = menu->addAction(qtTrId("rules.delete"));
    remove->setObjectName(QStringLiteral("delete"));
    more->setMenu(menu);
    row->addWidget(more, 0, Qt::AlignTop);
    connect(run, &QAction::triggered, this, &RuleRow::runRequested);
    connect(remove, &QAction::triggered, this, &RuleRow::deleteRequested);
}

void RuleRow::mouseDoubleClickEvent(QMouseEvent* event)
{
    QWidget::mouseDoubleClickEvent(event);
    // Emitted last, so the row does nothing more after the receivers have run.
    emit editRequested();
}

}  // namespace corvane

/*
 * Shows, for one message, an unsubscribe button, a mark that the sender was already unsubscribed,
 * or nothing. UnsubscribeControlContent decides which; this widget rebuilds its row from that
 * answer at each change of the shared Unsubscribing model. A click only starts the work there, and
 * the result comes back through the same signal.
 */
#include "Views/Reader/UnsubscribeControl.h"

#include "App/Automation/UnsubscribeControlContent.h"
#include "App/Automation/Unsubscribing.h"
#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"
#include "Views/PlainToolTip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace corvane {

UnsubscribeControl::UnsubscribeControl(
    Unsubscribing& unsubscribing, const Message& message, const QLocale& locale, QWidget* parent)
    : QWidget(parent)
    , unsubscribing_(unsubscribing)
    , message_(message)
    , locale_(locale)
    , row_(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("unsubscribeControl"));
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(6);
    connect(&unsubscribing_, &Unsubscribing::changed, this, &UnsubscribeControl::refresh);
    refresh();
}

void UnsubscribeControl::refresh()
{
    // The refresh may be caused by a click on the very button being removed, so widgets are hidden
    // now and deleted later. The stretch at the end has no widget, hence the null check.
    while (QLayoutItem* item = row_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const std::int64_t id = message_.id.value_or(0);
    // The unsubscribed date is looked up by sender address and the working state by message id, so
    // one unsubscribe can change the control on other messages from that sender.
    const UnsubscribeControlContent content = UnsubscribeControlContent::choose(
        message_, unsubscribing_.unsubscribedAt(message_.fromAddr), unsubscribing_.isWorking(id), locale_);
    // A hidden control is left with just the stretch in its row.
    setVisible(content.kind != UnsubscribeControlContent::Kind::hidden);
    if (content.kind == UnsubscribeControlContent::Kind::alreadyUnsubscribed) {
        const QColor secondary = DesignTokens::color(CVColor::textSecondary);
        auto* mark = new PlainLabel(this);
        mark->setPixmap(Icons::tinted(QStringLiteral("checkmark.circle"), secondary).pixmap(14, 14));
        row_->addWidget(mark);
        auto* since = new PlainLabel(content.text, this);
        since->setObjectName(QStringLiteral("unsubscribedSince"));
        QFont caption = since->font();
        // Relative to the inherited size: 12 pt becomes 10.2 pt.
        caption.setPointSizeF(caption.pointSizeF() * 0.85);
        since->setFont(caption);
        QPalette palette = since->palette();
        palette.setColor(QPalette::WindowText, secondary);
        since->setPalette(palette);
        row_->addWidget(since);
    } else if (content.kind == UnsubscribeControlContent::Kind::button) {
        auto* button = new QPushButton(content.text, this);
        button->setObjectName(QStringLiteral("unsubscribeButton"));
        button->setToolTip(plainToolTip(content.tooltip));
        // Disabled while the request runs, so a second click cannot start another.
        button->setEnabled(!content.working);
        QFont small = button->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        button->setFont(small);
        connect(button, &QPushButton::clicked, this, [this, id] { unsubscribing_.unsubscribe(id); });
        row_->addWidget(button);
        if (content.working) {
            auto* progress = new QProgressBar(this);
            progress->setObjectName(QStringLiteral("unsubscribeProgress"));
            // An equal minimum and maximum of 0 makes Qt show a busy bar without a percentage.
            progress->setRange(0, 0);
            progress->setTextVisible(false);
            progress->setFixedSize(48, 8);
            row_->addWidget(progress);
        }
    }
    // Takes the spare width, so the items stay together at the start of the row.
    row_->addStretch(1);
}

}  // namespace corvane

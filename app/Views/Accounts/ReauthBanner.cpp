/*
 * Builds a warning row from an account and its problem: a tinted icon beside the wrapping
 * explanation, with the reconnect button underneath. The button receives the account and the setup
 * callback, so the banner takes no part in the repair itself. The layout makes the height depend
 * on the width, and sizeHint turns that into a hint that row-sizing code can use.
 */
#include "Views/Accounts/ReauthBanner.h"

#include "Views/Accounts/ReconnectButton.h"
#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace corvane {

ReauthBanner::ReauthBanner(
    AppContext& context, const Account& account, AccountProblem problem, OpenAccountSetup open, QWidget* parent)
    : QWidget(parent)
    , account_(account)
    , problem_(problem)
    , message_(new PlainLabel(this))
    , button_(new ReconnectButton(context, account, std::move(open), this))
{
    setObjectName(QStringLiteral("reauthBanner"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);

    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    auto* icon = new PlainLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    // The icon is a square as tall as one line of text, so with the top alignment it sits beside
    // the first line however far the message wraps.
    const int side = fontMetrics().height();
    icon->setPixmap(
        Icons::tinted(QStringLiteral("exclamationmark.triangle.fill"), DesignTokens::color(CVColor::statusWarning))
            .pixmap(side, side));
    line->addWidget(icon, 0, Qt::AlignTop);

    message_->setObjectName(QStringLiteral("message"));
    // The address is the user's data: never read as markup.
    message_->setWordWrap(true);
    message_->setText(reauthBannerMessage(account, problem));
    QFont callout = message_->font();
    callout.setPointSizeF(callout.pointSizeF() * 0.92);
    message_->setFont(callout);
    line->addWidget(message_, 1);
    column->addLayout(line);

    QFont small = button_->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    button_->setFont(small);
    column->addWidget(button_, 0, Qt::AlignLeft);
}

// The hinted width stays the natural one; only the height follows the current width.
// heightForWidth gives -1 when the layout has no such dependency, so the minimum height is the
// floor: -1 against a minimum of 50 gives 50, and 80 against 50 gives 80.
QSize ReauthBanner::sizeHint() const
{
    const QSize natural = QWidget::sizeHint();
    const int width = this->width() > 0 ? this->width() : natural.width();
    return {natural.width(), std::max(heightForWidth(width), minimumSizeHint().height())};
}

}  // namespace corvane

/*
 * Turns the result of sanitizing a message into a one-row banner: a shield, up to two lines of
 * text and the controls that fit the current permission. PrivacyBannerContent::make() takes all
 * the decisions first, and the constructor only draws what it finds in content_. Clicks go
 * straight to the caller's callbacks; the banner does not change itself afterwards, so a new
 * permission needs a new banner.
 */
#include "Views/Reader/PrivacyBanner.h"

#include "Privacy/SanitizedHTML.h"

#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"
#include "Views/PlainToolTip.h"
#include "Views/Reader/ReaderStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Gives the label an object name, by which it can be found among the banner's children.
QLabel* textLine(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new PlainLabel(parent);
    label->setObjectName(name);
    // Counts, hosts and addresses come from the message: never read as markup.
    label->setText(text);
    return label;
}

// A menu entry's text as written: an "&" of the sender's address is no shortcut mark.
QString literalEntry(QString text)
{
    // Qt draws a doubled ampersand in a menu as a single one: "R&D" becomes "R&&D" here and reads
    // "R&D" on screen.
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace

PrivacyBanner::PrivacyBanner(const SanitizedHTML& result, const ImagePermission& permission, const QString& sender,
    Actions actions, const QLocale& locale, QWidget* parent)
    : RoundedPanel(DesignTokens::color(CVColor::accentSubtle), 8, parent)
    , content_(PrivacyBannerContent::make(result, permission, sender, locale))
{
    setObjectName(QStringLiteral("privacyBanner"));
    Icons::ensureTheme();
    // An explicit hide, so showing the parent does not bring the banner up. It returns before any
    // child is made, yet content() still answers.
    if (!content_.visible) {
        setVisible(false);
        return;
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);

    auto* shield = new PlainLabel(this);
    // The icon is as tall as a line of the banner's font, so it grows with the text size.
    const int side = fontMetrics().height();
    shield->setPixmap(
        Icons::tinted(QStringLiteral("shield.lefthalf.filled"), DesignTokens::color(CVColor::accentDefault))
            .pixmap(side, side));
    row->addWidget(shield, 0, Qt::AlignVCenter);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    // Either line may be empty; its label is then left out, so no blank line or spacing remains.
    if (!content_.trackers.isEmpty()) {
        QLabel* trackers = textLine(content_.trackers, QStringLiteral("trackers"), this);
        trackers->setFont(ReaderStyle::calloutMedium(font()));
        trackers->setToolTip(plainToolTip(content_.trackerHosts));
        lines->addWidget(trackers);
    }
    if (!content_.status.isEmpty()) {
        QLabel* status = textLine(content_.status, QStringLiteral("status"), this);
        status->setFont(ReaderStyle::caption(font()));
        ReaderStyle::secondaryText(*status);
        lines->addWidget(status);
    }
    row->addLayout(lines);
    row->addStretch(1);
    row->addSpacing(8);

    switch (content_.controls) {
    case PrivacyBannerContent::Controls::none:
        break;
    case PrivacyBannerContent::Controls::stopSender: {
        auto* stop = new QPushButton(qtTrId("reader.privacy.stopSender"), this);
        stop->setObjectName(QStringLiteral("stopSender"));
        // Each connection copies just the callback it needs, because `actions` is a parameter and
        // is gone once the constructor returns. The callback is called unchecked, so it must be
        // set.
        connect(stop, &QPushButton::clicked, this, [revoke = actions.revoke] { revoke(); });
        row->addWidget(stop);
        break;
    }
    case PrivacyBannerContent::Controls::showOrAlways: {
        auto* show = new QPushButton(qtTrId("reader.privacy.showImages"), this);
        show->setObjectName(QStringLiteral("showImages"));
        connect(show, &QPushButton::clicked, this, [showImages = actions.showImages] { showImages(); });
        row->addWidget(show);

        auto* always = new QToolButton(this);
        always->setObjectName(QStringLiteral("always"));
        always->setText(qtTrId("reader.privacy.always"));
        // The button has no action of its own: a press opens the menu at once.
        always->setPopupMode(QToolButton::InstantPopup);
        always->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // QToolButton::setMenu() does not take ownership, so the parent given here is what deletes
        // the menu with the button.
        auto* menu = new QMenu(always);
        QAction* sender = menu->addAction(literalEntry(content_.alwaysSender));
        sender->setObjectName(QStringLiteral("alwaysSender"));
        connect(sender, &QAction::triggered, this, [allow = actions.allow] { allow(RemoteContentScope::address); });
        // With no domain text the menu offers the sender's entry alone.
        if (!content_.alwaysDomain.isEmpty()) {
            QAction* domain = menu->addAction(literalEntry(content_.alwaysDomain));
            domain->setObjectName(QStringLiteral("alwaysDomain"));
            connect(domain, &QAction::triggered, this, [allow = actions.allow] { allow(RemoteContentScope::domain); });
        }
        always->setMenu(menu);
        row->addWidget(always);
        break;
    }
    }
}

}  // namespace corvane

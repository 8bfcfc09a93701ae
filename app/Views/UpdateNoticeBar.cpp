/*
 * Builds a notice strip that starts hidden and is filled anew for each update check result. A
 * result's outcome picks the message, and a newer version that comes with an address also gets a
 * link. Dismissing only hides the strip, so the same widget serves the next result.
 */
#include "Views/UpdateNoticeBar.h"

#include "Views/DesignTokens.h"
#include "Views/PlainLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace corvane {

UpdateNoticeBar::UpdateNoticeBar(QWidget* parent)
    : QFrame(parent)
    , text_(new PlainLabel(this))
    , link_(new PlainLabel(this))
{
    setObjectName(QStringLiteral("updateNotice"));
    setAutoFillBackground(true);
    // The palette is changed as a copy and set back, so only the Window role differs. That role is
    // the one the automatic background fill paints with.
    QPalette background = palette();
    background.setColor(QPalette::Window, DesignTokens::color(CVColor::accentSubtle));
    setPalette(background);

    text_->setObjectName(QStringLiteral("text"));
    link_->setObjectName(QStringLiteral("link"));
    link_->setTextFormat(Qt::RichText);
    link_->setOpenExternalLinks(true);
    auto* dismiss = new QPushButton(qtTrId("update.dismiss"), this);
    dismiss->setObjectName(QStringLiteral("dismiss"));
    connect(dismiss, &QPushButton::clicked, this, &QWidget::hide);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(static_cast<int>(CVSpace::s3), static_cast<int>(CVSpace::s2), static_cast<int>(CVSpace::s3),
        static_cast<int>(CVSpace::s2));
    row->setSpacing(static_cast<int>(CVSpace::s3));
    row->addWidget(text_);
    row->addWidget(link_);
    row->addStretch();
    row->addWidget(dismiss);
    // Hidden explicitly, since a child widget would otherwise appear together with its parent
    // before there is a result to show.
    hide();
}

void UpdateNoticeBar::present(const UpdateFeed::CheckResult& result)
{
    using Outcome = UpdateFeed::CheckResult::Outcome;
    // Cleared first because only one outcome sets a link; otherwise a failed check could still
    // show the link of an earlier result.
    link_->clear();
    link_->hide();
    switch (result.outcome) {
    case Outcome::newerVersion:
        text_->setText(qtTrId("update.available ").arg(QString::fromStdString(result.version)));
        if (result.link) {
            // The address comes from the feed: encoded and escaped, it can only ever be a link.
            const QString href = QUrl(QString::fromStdString(*result.link)).toString(QUrl::FullyEncoded);
            // Both values go into one arg() call, which fills the places in a single pass. With
            // chained calls, an encoded "%2F" in the address would be read as place 2 and be
            // replaced by the link text.
            link_->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                               .arg(href.toHtmlEscaped(), qtTrId("update.link").toHtmlEscaped()));
            link_->show();
        }
        break;
    case Outcome::upToDate:
        text_->setText(qtTrId("update.upToDate"));
        break;
    case Outcome::failed:
        text_->setText(qtTrId("update.error.check"));
        break;
    case Outcome::noUpdateHost:
        text_->setText(qtTrId("update.noUpdateHost"));
        break;
    }
    show();
}

}  // namespace corvane

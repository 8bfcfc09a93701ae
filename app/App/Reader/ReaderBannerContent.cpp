/*
 * Turns a sanitising result, the image permission and the sender into ready banner texts and a
 * choice of controls. PrivacyBannerContent::make() first decides whether anything is shown, then
 * fills the trackers line, the status line and the controls, each from its own conditions. The
 * link warning follows the same pattern from a single count. Nothing is kept between calls.
 */
#include "App/Reader/ReaderBannerContent.h"

#include "Privacy/SanitizedHTML.h"

#include <QStringList>

namespace corvane {

namespace {

// The text for exactly one, else the counting text with the count formatted for the locale.
QString counted(std::int64_t count, const QString& one, const QString& many, const QLocale& locale)
{
    // A count of 1 gives `one`; 1234 is put into `many` in the locale's own form, such as 1,234 in
    // US English. Callers rule out zero beforehand.
    return count == 1 ? one : many.arg(locale.toString(static_cast<qlonglong>(count)));
}

}  // namespace

std::optional<QString> PrivacyBannerContent::domainOf(const QString& sender)
{
    // The last "@" counts, so a sender written "a@b"@c.se gives c.se.
    const qsizetype at = sender.lastIndexOf(QLatin1Char('@'));
    if (at < 0) {
        return std::nullopt;
    }
    return sender.mid(at + 1);
}

PrivacyBannerContent PrivacyBannerContent::make(
    const SanitizedHTML& result, const ImagePermission& permission, const QString& sender, const QLocale& locale)
{
    PrivacyBannerContent content;
    // An allowance alone is enough to show the banner, so the user still sees it when nothing was
    // blocked.
    content.visible = result.trackersBlocked >= 1 || result.remoteBlocked >= 1 || permission.allowed;
    if (!content.visible) {
        return content;
    }
    if (result.trackersBlocked >= 1) {
        content.trackers = counted(
            result.trackersBlocked, qtTrId("reader.privacy.trackerOne"), qtTrId("reader.privacy.trackers "), locale);
        QStringList hosts;
        for (const std::string& host : result.trackerHosts) {
            hosts.append(QString::fromStdString(host));
        }
        content.trackerHosts = hosts.join(QLatin1String(", "));
    }

    // The domain case comes first because bySender is set for both kinds of stored rule.
    if (permission.bySender && permission.domain) {
        // A rule for a whole domain says which domain, so the user sees how far it reaches.
        content.status = qtTrId("reader.privacy.allowedDomain ").arg(QString::fromStdString(*permission.domain));
    } else if (permission.bySender) {
        content.status = qtTrId("reader.privacy.allowedSender");
    } else if (permission.allowed) {
        content.status = qtTrId("reader.privacy.allowedMessage");
    } else if (result.remoteBlocked >= 1) {
        content.status = counted(result.remoteBlocked, qtTrId("reader.privacy.remoteBlockedOne"),
            qtTrId("reader.privacy.remoteBlocked "), locale);
    }

    // A message allowed for itself alone matches neither branch: it has a status line but
    // Controls::none, as there is no stored rule to withdraw.
    if (permission.bySender) {
        content.controls = Controls::stopSender;
    } else if (!permission.allowed && result.remoteBlocked >= 1) {
        content.controls = Controls::showOrAlways;
        content.alwaysSender = qtTrId("reader.privacy.alwaysSender ").arg(sender);
        if (const std::optional<QString> domain = domainOf(sender)) {
            content.alwaysDomain = qtTrId("reader.privacy.alwaysDomain ").arg(*domain);
        }
    }
    return content;
}

LinkWarningBannerContent LinkWarningBannerContent::make(std::size_t warningCount, const QLocale& locale)
{
    if (warningCount == 0) {
        return {};
    }
    return {.visible = true,
        .title = counted(static_cast<std::int64_t>(warningCount), qtTrId("reader.links.warningOne"),
            qtTrId("reader.links.warning "), locale),
        .hint = qtTrId("reader.links.hint")};
}

}  // namespace corvane

#pragma once

#include "App/Reader/ImagePermission.h"

#include <QLocale>
#include <QString>

#include <cstddef>
#include <optional>

namespace corvane {

struct SanitizedHTML;

// What the privacy banner says and offers for one message; the banner draws exactly this. Counts
// are formatted for `locale`. GUI thread (texts are looked up).
struct PrivacyBannerContent {
    enum class Controls {
        none,
        stopSender,    // withdraw the sender's stored rule
        showOrAlways,  // show this message's images, or always allow the sender or its domain
    };

    // Nothing at all is drawn for a message that blocked nothing and allows nothing.
    bool visible = false;
    // Empty: no trackers line.
    QString trackers;
    // The trackers line's hover help: the tracker hosts, in order.
    QString trackerHosts;
    // Empty: no status line.
    QString status;
    Controls controls = Controls::none;
    // The entries of the "always" menu; `alwaysDomain` is empty for a sender without "@".
    QString alwaysSender;
    QString alwaysDomain;

    static PrivacyBannerContent make(
        const SanitizedHTML& result, const ImagePermission& permission, const QString& sender, const QLocale& locale);

    // The text after the sender's last "@" exactly as written (possibly empty); nothing without "@".
    static std::optional<QString> domainOf(const QString& sender);
};

// What the link-warning banner says for a message's deceptive links.
struct LinkWarningBannerContent {
    bool visible = false;
    QString title;
    QString hint;

    static LinkWarningBannerContent make(std::size_t warningCount, const QLocale& locale);
};

}  // namespace corvane

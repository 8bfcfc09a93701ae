#pragma once

#include "App/Reader/ImagePermission.h"
#include "App/Reader/ReaderBannerContent.h"
#include "Views/Reader/RoundedPanel.h"

#include <QLocale>
#include <QString>

#include <functional>

namespace corvane {

struct SanitizedHTML;

// The banner between a message's header and its body that tells how many trackers and remote
// resources were blocked, offers to load remote content for this message or always for the sender
// or its domain, and, once content is allowed, says so and by which rule, with a way to withdraw
// a sender's rule. It draws nothing when nothing was blocked and nothing is allowed. Every action
// is the host's. GUI thread.
class PrivacyBanner : public RoundedPanel {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> showImages;
        // The host works out the address or domain to store from the message.
        std::function<void(RemoteContentScope)> allow;
        std::function<void()> revoke;
    };

    PrivacyBanner(const SanitizedHTML& result, const ImagePermission& permission, const QString& sender,
        Actions actions, const QLocale& locale = QLocale(), QWidget* parent = nullptr);

    const PrivacyBannerContent& content() const noexcept { return content_; }

private:
    PrivacyBannerContent content_;
};

}  // namespace corvane

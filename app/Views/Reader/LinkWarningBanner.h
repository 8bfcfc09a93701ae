#pragma once

#include "App/Reader/ReaderBannerContent.h"
#include "Views/Reader/RoundedPanel.h"

#include <QLocale>

#include <vector>

namespace corvane {

struct LinkWarning;

// The banner that tells how many links of a message looked deceptive; each such link is checked
// again when clicked. Draws nothing without warnings. GUI thread.
class LinkWarningBanner : public RoundedPanel {
    Q_OBJECT

public:
    explicit LinkWarningBanner(
        const std::vector<LinkWarning>& warnings, const QLocale& locale = QLocale(), QWidget* parent = nullptr);

    const LinkWarningBannerContent& content() const noexcept { return content_; }

private:
    LinkWarningBannerContent content_;
};

}  // namespace corvane

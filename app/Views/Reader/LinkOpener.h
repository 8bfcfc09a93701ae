#pragma once

#include <QUrl>

#include <functional>
#include <optional>

namespace corvane {

// Hands a link from a message to the desktop, checking its scheme again whatever let it through:
// only http and https addresses with a host, and mailto addresses, ever leave the program. A
// mailto address keeps only the fields a new message takes (to, cc, bcc, subject, body,
// in-reply-to), so a link cannot make the desktop's mail program attach a local file.
//
// GUI thread.
class LinkOpener {
public:
    // Opens a URL on the desktop; true when it was handed over.
    using Desktop = std::function<bool(const QUrl&)>;

    // The desktop's default handlers (QDesktopServices).
    LinkOpener();
    explicit LinkOpener(Desktop desktop);

    // False, and nothing is opened, for any other link.
    bool open(const QUrl& url) const;

    // The URL as it may be handed over, or nothing.
    static std::optional<QUrl> openable(const QUrl& url);

private:
    Desktop desktop_;
};

}  // namespace corvane

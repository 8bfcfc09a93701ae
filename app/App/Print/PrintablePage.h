#pragma once

#include <QString>

namespace corvane {

// The printable document of one message: its page's HTML, and whether the page may load remote
// images (only when the message's images are allowed and its HTML body is printed).
struct PrintablePage {
    QString html;
    bool allowRemote = false;
};

}  // namespace corvane

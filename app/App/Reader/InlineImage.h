#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace corvane {

// The bytes of one inline part of a message, as the reader's web view asks for them by content id.
struct InlineImage {
    QByteArray data;
    // As stored with the part; the web view decides whether it shows that type.
    QString mimeType;
};

// Looks up the part with that content id and answers once, on the GUI thread; nothing when there is
// no such part or its bytes cannot be had. May answer after the asker has gone: the asker checks.
using InlineImageLoader
    = std::function<void(const QString& contentId, std::function<void(std::optional<InlineImage>)> reply)>;

}  // namespace corvane

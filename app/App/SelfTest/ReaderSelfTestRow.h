#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

// The result of one load of the reader self-test: one object of its results.json.
struct ReaderSelfTestRow {
    // How a fixture is loaded, in this order.
    enum class Mode {
        blocked,  // sanitised, remote content blocked
        allowed,  // sanitised with remote images allowed
        raw,      // the fixture as written, remote content blocked
    };

    QString fixture;
    Mode mode = Mode::blocked;
    // The page finished (or failed) before the load time-out.
    bool loaded = false;
    // Sanitised modes, when sanitising succeeded.
    std::optional<std::int64_t> trackers;
    std::optional<std::int64_t> remoteBlocked;
    std::optional<std::int64_t> linkWarnings;
    std::optional<QString> colorMode;
    // Sanitised modes, when sanitising failed: "tooLarge", "tooDeep" or "unparsable".
    std::optional<QString> sanitizeError;
    // A script of the page left its mark on the document.
    bool javaScriptRan = false;
    // The navigations the view refused, and "new-window:" with each window it did not open.
    QStringList blockedNavigations;
    std::int64_t milliseconds = 0;

    static QString text(Mode mode);
    // Keys sorted, absent values left out.
    QJsonObject toJSON() const;
    // The rows as one indented JSON array.
    static QByteArray report(const std::vector<ReaderSelfTestRow>& rows);
};

}  // namespace corvane

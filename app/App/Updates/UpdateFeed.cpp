/*
 * Turns an appcast body into a verdict on the running version, and builds the feed's address from
 * a host name. evaluate() calls parse(), which walks the XML once through readChannel() and
 * readItem() to fill a Feed, and then picks the highest version above the current one. The readers
 * share one QXmlStreamReader and count on each other to leave it at the end of the element they
 * were given; pageLink() chooses the page to offer.
 */
#include "App/Updates/UpdateFeed.h"

#include "App/Updates/AppVersion.h"

#include <QByteArray>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>

namespace corvane::UpdateFeed {

namespace {

constexpr QStringView sparkleNamespace = u"http://www.andymatuschak.org/xml-namespaces/sparkle";

bool isHostLabel(std::string_view label)
{
    return !label.empty() && label.size() <= 63 && label.front() != '-' && label.back() != '-'
        && std::all_of(label.begin(), label.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
           });
}

bool isPort(std::string_view text)
{
    // The length and digit tests come first so that std::stoi cannot throw: five digits are at
    // most 99999, which fits an int. 65536 gets this far and is refused by the range test.
    if (text.empty() || text.size() > 5
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    const int port = std::stoi(std::string(text));
    return port >= 1 && port <= 65535;
}

std::string text(QXmlStreamReader& reader)
{
    // Consumes the element up to its end tag, leaving out the text of child elements, so the
    // caller's loop goes on with the next sibling.
    return reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed().toStdString();
}

void readItem(QXmlStreamReader& reader, Feed& feed)
{
    Item item;
    bool otherChannel = false;
    // Each branch has to consume its element, by text() or skipCurrentElement(); otherwise the
    // next call would descend into that element's children instead of moving to its sibling.
    while (reader.readNextStartElement()) {
        const bool sparkle = reader.namespaceUri() == sparkleNamespace;
        const bool plain = reader.namespaceUri().isEmpty();
        if (sparkle && reader.name() == u"version") {
            item.version = text(reader);
        } else if (sparkle && reader.name() == u"shortVersionString") {
            item.displayVersion = text(reader);
        } else if (sparkle && reader.name() == u"releaseNotesLink") {
            item.releaseNotesLink = text(reader);
        } else if (sparkle && reader.name() == u"channel") {
            otherChannel = !text(reader).empty();
        } else if (plain && reader.name() == u"link") {
            item.link = text(reader);
        } else if (plain && reader.name() == u"enclosure") {
            // Older feeds carry the versions on the enclosure only; its address is never used.
            const auto attributes = reader.attributes();
            // A version element wins over the attribute in either order: it overwrites what an
            // earlier enclosure gave, and a later enclosure only fills a gap.
            if (item.version.empty()) {
                item.version = attributes.value(sparkleNamespace.toString(), QStringLiteral("version"))
                                   .trimmed()
                                   .toString()
                                   .toStdString();
            }
            if (item.displayVersion.empty()) {
                item.displayVersion
                    = attributes.value(sparkleNamespace.toString(), QStringLiteral("shortVersionString"))
                          .trimmed()
                          .toString()
                          .toStdString();
            }
            reader.skipCurrentElement();
        } else {
            reader.skipCurrentElement();
        }
    }
    if (!otherChannel && !item.version.empty()) {
        feed.items.push_back(std::move(item));
    }
}

void readChannel(QXmlStreamReader& reader, Feed& feed)
{
    while (reader.readNextStartElement()) {
        if (reader.namespaceUri().isEmpty() && reader.name() == u"item") {
            readItem(reader, feed);
        } else if (reader.namespaceUri().isEmpty() && reader.name() == u"link") {
            feed.link = text(reader);
        } else {
            reader.skipCurrentElement();
        }
    }
}

// Only https pages are offered: the link comes from the network and opens in the browser.
std::optional<std::string> pageLink(const Item& item, const Feed& feed)
{
    // Tried in order: item page, release notes, channel page. A candidate that is empty, relative
    // or plain http is passed over, and if none is left the result carries no link.
    for (const std::string& candidate : {item.link, item.releaseNotesLink, feed.link}) {
        const QUrl url(QString::fromStdString(candidate), QUrl::StrictMode);
        if (url.isValid() && url.scheme() == u"https" && !url.host().isEmpty()) {
            return url.toString(QUrl::FullyEncoded).toStdString();
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> address(std::string_view host)
{
    std::string_view name = host;
    if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
        // Only the first colon splits off a port, so an IPv6 address such as ::1 is refused here:
        // the rest, :1, is not all digits.
        if (!isPort(host.substr(colon + 1))) {
            return std::nullopt;
        }
        name = host.substr(0, colon);
    }
    if (name.empty() || name.size() > 253) {
        return std::nullopt;
    }
    for (std::size_t start = 0;;) {
        const std::size_t dot = name.find('.', start);
        if (!isHostLabel(name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start))) {
            return std::nullopt;
        }
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    return "https://" + std::string(host) + std::string(path);
}

std::optional<Feed> parse(std::string_view xml)
{
    QXmlStreamReader reader(QByteArray(xml.data(), static_cast<qsizetype>(xml.size())));
    if (!reader.readNextStartElement() || reader.name() != u"rss" || !reader.namespaceUri().isEmpty()) {
        return std::nullopt;
    }
    Feed feed;
    while (reader.readNextStartElement()) {
        if (reader.namespaceUri().isEmpty() && reader.name() == u"channel") {
            readChannel(reader, feed);
        } else {
            reader.skipCurrentElement();
        }
    }
    // Reads on past the root element, because QXmlStreamReader reports malformed trailing content
    // only when it gets there.
    while (!reader.atEnd()) {
        reader.readNext();
    }
    if (reader.hasError()) {
        return std::nullopt;
    }
    return feed;
}

CheckResult evaluate(int status, std::string_view body, std::string_view currentVersion)
{
    if (status != 200) {
        return {};
    }
    const auto feed = parse(body);
    const auto current = AppVersion::parse(currentVersion);
    if (!feed || !current) {
        return {};
    }
    const Item* newest = nullptr;
    std::optional<AppVersion> newestVersion;
    for (const Item& item : feed->items) {
        const auto version = AppVersion::parse(item.version);
        // Strictly greater on both sides: a version equal to the current one is no update, and of
        // two equal entries the first in the feed stays. Versions that do not parse are skipped.
        // With 1.2 running and 1.3, 1.4, 1.3 listed, newest moves to 1.3, then to 1.4, and stays
        // there.
        if (version && *version > *current && (!newestVersion || *version > *newestVersion)) {
            newest = &item;
            newestVersion = version;
        }
    }
    if (!newest) {
        return {.outcome = CheckResult::Outcome::upToDate};
    }
    return {.outcome = CheckResult::Outcome::newerVersion,
        .version = newest->displayVersion.empty() ? newest->version : newest->displayVersion,
        .link = pageLink(*newest, *feed)};
}

}  // namespace corvane::UpdateFeed

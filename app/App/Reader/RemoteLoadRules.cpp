/*
 * Decides from a request's scheme and resource kind whether it is refused; true means blocked.
 * Each known scheme has its own branch that returns, so whatever reaches the end is refused.
 */
#include "App/Reader/RemoteLoadRules.h"

#include "App/Reader/ReaderSchemeNames.h"
#include "Privacy/HTMLSanitizer.h"

namespace corvane::RemoteLoadRules {

namespace {

bool named(const QString& scheme, std::string_view name)
{
    // The size is passed along because a string_view need not end in a null character.
    return scheme == QLatin1StringView(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

bool blocks(const QUrl& url, Resource resource, bool allowRemoteImages)
{
    const QString scheme = url.scheme().toLower();
    if (named(scheme, ReaderSchemes::messageScheme)) {
        return resource != Resource::mainFrame;
    }
    if (named(scheme, HTMLSanitizer::cidScheme)) {
        return resource != Resource::image;
    }
    if (scheme == QLatin1String("data")) {
        return resource != Resource::image && resource != Resource::font;
    }
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        // With images allowed, an https image gives !(true && true), so it loads; an https style
        // sheet gives true and is blocked.
        return !(allowRemoteImages && resource == Resource::image);
    }
    return true;
}

}  // namespace corvane::RemoteLoadRules

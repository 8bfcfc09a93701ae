/*
 * Turns each request of a web view into a question to RemoteLoadRules and blocks it when the
 * answer says so. The class adds only the URL, the kind of resource and its fixed image setting;
 * the policy itself lies in the rules.
 */
#include "Views/Reader/RemoteLoadBlocker.h"

#include "App/Reader/RemoteLoadRules.h"

#include <QCoreApplication>

namespace corvane {

namespace {

// Types not listed, such as scripts, become `other`, so the rules are asked about them too.
RemoteLoadRules::Resource resourceOf(QWebEngineUrlRequestInfo::ResourceType type)
{
    using Resource = RemoteLoadRules::Resource;
    switch (type) {
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
        return Resource::mainFrame;
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
        return Resource::subFrame;
    case QWebEngineUrlRequestInfo::ResourceTypeImage:
        return Resource::image;
    case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
        return Resource::font;
    case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
        return Resource::stylesheet;
    case QWebEngineUrlRequestInfo::ResourceTypeMedia:
        return Resource::media;
    default:
        return Resource::other;
    }
}

}  // namespace

RemoteLoadBlocker::RemoteLoadBlocker(bool allowRemoteImages, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , allowRemoteImages_(allowRemoteImages)
{
}

// Call first when the application object exists, since both blockers take it as their parent.
RemoteLoadBlocker* RemoteLoadBlocker::shared(bool allowRemoteImages)
{
    // Children of the application, so they outlive every view's profile.
    static RemoteLoadBlocker* const blocking = new RemoteLoadBlocker(false, QCoreApplication::instance());
    static RemoteLoadBlocker* const imagesOnly = new RemoteLoadBlocker(true, QCoreApplication::instance());
    return allowRemoteImages ? imagesOnly : blocking;
}

void RemoteLoadBlocker::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    // A request that the rules let through is left untouched.
    if (RemoteLoadRules::blocks(info.requestUrl(), resourceOf(info.resourceType()), allowRemoteImages_)) {
        info.block(true);
    }
}

}  // namespace corvane

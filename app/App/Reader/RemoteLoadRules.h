#pragma once

#include <QUrl>

// Which requests of a message web view may leave it. Everything not known to be safe is refused,
// so a scheme or request kind the engine adds later is blocked rather than let through. Pure; any
// thread.
namespace corvane::RemoteLoadRules {

// What the page asks for, as far as the rules care.
enum class Resource { mainFrame, subFrame, image, font, stylesheet, media, other };

// The message document only as the main frame; inline parts and data: only as images (data: also
// as fonts, which the document's own CSS may embed); http and https only for images and only when
// remote images are allowed; nothing else: no other remote scheme (ws, wss, ftp, ftps), no local
// file, no other custom scheme, and no remote font, style sheet, script, frame or media.
bool blocks(const QUrl& url, Resource resource, bool allowRemoteImages);

}  // namespace corvane::RemoteLoadRules

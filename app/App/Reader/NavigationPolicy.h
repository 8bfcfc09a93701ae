#pragma once

#include <QUrl>

// What the message web view itself may navigate to: the document it was handed and nothing else.
// A clicked link whose scheme may be opened goes to the host instead. Pure; any thread.
namespace corvane::NavigationPolicy {

struct Navigation {
    enum class Kind { linkClicked, typed, formSubmitted, backForward, reload, redirect, other, download };

    QUrl url;
    Kind kind = Kind::other;
    bool mainFrame = true;
    // A request to show the target in a new window (target="_blank"); the engine reports it apart
    // from navigations.
    bool newWindow = false;
    // The document the view loaded itself, not yet shown: the only navigation that proceeds.
    bool ownDocument = false;
};

struct Decision {
    bool allow = false;
    // Hand the URL to the host's link opener (the navigation itself is cancelled).
    bool openLink = false;

    friend bool operator==(const Decision&, const Decision&) = default;
};

// First match wins: no URL or a download is cancelled; the view's own document in the main frame
// proceeds; a link click (also one aimed at a new window) whose scheme, lower-cased, is one the
// reader opens is cancelled and handed to the host; everything else (forms, back and forward,
// reloads, redirects, sub-frames, other schemes, anything the page starts itself) is cancelled.
Decision decide(const Navigation& navigation);

}  // namespace corvane::NavigationPolicy

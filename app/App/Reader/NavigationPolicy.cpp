/*
 * Turns one navigation request into a Decision by three tests in order; a request that matches
 * none gets the default Decision, whose two false flags mean cancel.
 */
#include "App/Reader/NavigationPolicy.h"

#include "Privacy/LinkChecker.h"

namespace corvane::NavigationPolicy {

Decision decide(const Navigation& navigation)
{
    using Kind = Navigation::Kind;
    if (navigation.url.isEmpty() || !navigation.url.isValid() || navigation.kind == Kind::download) {
        return {};
    }
    if (navigation.ownDocument && navigation.mainFrame && !navigation.newWindow
        && (navigation.kind == Kind::typed || navigation.kind == Kind::other)) {
        return {.allow = true, .openLink = false};
    }
    // Clicks aimed at a new window reach this test too, since the one above turns them down.
    if (navigation.kind == Kind::linkClicked
        && LinkChecker::allowedSchemes().contains(navigation.url.scheme().toLower().toStdString())) {
        return {.allow = false, .openLink = true};
    }
    return {};
}

}  // namespace corvane::NavigationPolicy

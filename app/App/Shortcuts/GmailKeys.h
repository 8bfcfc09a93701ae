#pragma once

#include "App/ShortcutAction.h"

#include <QString>

#include <optional>

// The keys of the single-key style: which command a plain key runs, with "g" as the prefix of
// the go-to pairs.
namespace corvane::GmailKeys {

struct Result {
    std::optional<ShortcutAction> action;
    // The prefix that waits for the next key: "g" or nothing.
    std::optional<QString> pending;

    friend bool operator==(const Result&, const Result&) = default;
};

// After "g" the key in either case picks a go-to command ("i", "t", "d", "a") or nothing; any
// other time the key is taken exactly as typed ("I" and "U" are the shifted letters).
Result action(const QString& key, const std::optional<QString>& pending);

}  // namespace corvane::GmailKeys

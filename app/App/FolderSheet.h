#pragma once

#include "CoreModel/Mailbox.h"

#include <QUuid>

#include <cstdint>
#include <optional>
#include <variant>

namespace corvane {

// A request to show the folder-name sheet. Each request has its own id, so a new request opens a
// fresh sheet even when it asks for the same thing.
struct FolderSheet {
    // No parent: the top level of the account.
    struct Create {
        std::int64_t accountId = 0;
        std::optional<Mailbox> parent;
        friend bool operator==(const Create&, const Create&) = default;
    };
    struct Rename {
        Mailbox mailbox;
        friend bool operator==(const Rename&, const Rename&) = default;
    };
    using Kind = std::variant<Create, Rename>;

    QUuid id = QUuid::createUuid();
    Kind kind;

    friend bool operator==(const FolderSheet&, const FolderSheet&) = default;
};

// A delete that waits for the user's confirmation.
struct FolderDeletion {
    Mailbox mailbox;
    // Distinct messages in the folder and everything below it.
    std::int64_t messages = 0;
    std::int64_t subfolders = 0;
    bool isLabel = false;

    friend bool operator==(const FolderDeletion&, const FolderDeletion&) = default;
};

}  // namespace corvane

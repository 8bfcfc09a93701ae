#pragma once

#include "CoreModel/EnumRawValues.h"
#include "MIME/OutgoingMessage.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace corvane {

// One change to mail that the user or the automation made: applied locally at once and queued
// for the account's engine. Values compare by case and payload.
struct MailAction {
    // No default member initialiser: the variant's default constructor needs this first case
    // to be default-constructible while MailAction is still incomplete.
    struct SetSeen {
        bool seen;
        friend bool operator==(const SetSeen&, const SetSeen&) = default;
    };
    struct SetFlagged {
        bool flagged = false;
        friend bool operator==(const SetFlagged&, const SetFlagged&) = default;
    };
    // Mailbox ids; from is absent when the caller gave no origin.
    struct Move {
        std::optional<std::int64_t> from;
        std::int64_t to = 0;
        friend bool operator==(const Move&, const Move&) = default;
    };
    // The destination is found by role when the action is applied.
    struct Archive {
        std::optional<std::int64_t> from;
        friend bool operator==(const Archive&, const Archive&) = default;
    };
    struct Trash {
        std::optional<std::int64_t> from;
        friend bool operator==(const Trash&, const Trash&) = default;
    };
    // replyingTo is the local id of the answered message of the same account.
    struct Send {
        MIME::OutgoingMessage message;
        std::optional<std::int64_t> replyingTo;
        friend bool operator==(const Send&, const Send&) = default;
    };
    struct SaveDraft {
        std::int64_t draftId = 0;
        friend bool operator==(const SaveDraft&, const SaveDraft&) = default;
    };
    struct DeleteDraft {
        std::string remoteId;
        friend bool operator==(const DeleteDraft&, const DeleteDraft&) = default;
    };
    // Adds the label mailbox with this id to the message.
    struct Label {
        std::int64_t mailboxId = 0;
        friend bool operator==(const Label&, const Label&) = default;
    };

    using Value = std::variant<SetSeen, SetFlagged, Move, Archive, Trash, Send, SaveDraft, DeleteDraft, Label>;

    // The stored kind name of the op column, which coalescing compares. It differs from the
    // case name inside the payload JSON for four cases ("seen" against "setSeen").
    enum class Kind { seen, flag, move, archive, trash, send, draft, deldraft, label };

    static MailAction setSeen(bool seen) { return {SetSeen{seen}}; }
    static MailAction setFlagged(bool flagged) { return {SetFlagged{flagged}}; }
    static MailAction move(std::optional<std::int64_t> from, std::int64_t to) { return {Move{from, to}}; }
    static MailAction archive(std::optional<std::int64_t> from = std::nullopt) { return {Archive{from}}; }
    static MailAction trash(std::optional<std::int64_t> from = std::nullopt) { return {Trash{from}}; }
    static MailAction send(MIME::OutgoingMessage message, std::optional<std::int64_t> replyingTo = std::nullopt)
    {
        return {Send{std::move(message), replyingTo}};
    }
    static MailAction saveDraft(std::int64_t draftId) { return {SaveDraft{draftId}}; }
    static MailAction deleteDraft(std::string remoteId) { return {DeleteDraft{std::move(remoteId)}}; }
    static MailAction label(std::int64_t mailboxId) { return {Label{mailboxId}}; }

    Kind kind() const { return static_cast<Kind>(value.index()); }
    // The key naming the case inside the payload JSON; points into static storage.
    static std::string_view caseName(Kind kind);
    std::string_view caseName() const { return caseName(kind()); }

    // A move, archive or trash.
    bool isPlacement() const
    {
        return std::holds_alternative<Move>(value) || std::holds_alternative<Archive>(value)
            || std::holds_alternative<Trash>(value);
    }

    Value value;

    friend bool operator==(const MailAction&, const MailAction&) = default;
};

template <>
struct EnumRawValues<MailAction::Kind> {
    static constexpr std::string_view typeName = "MailAction.Kind";
    static constexpr bool listsAllCases = true;
    static constexpr std::array<std::pair<MailAction::Kind, std::string_view>, 9> cases{{
        {MailAction::Kind::seen, "seen"},
        {MailAction::Kind::flag, "flag"},
        {MailAction::Kind::move, "move"},
        {MailAction::Kind::archive, "archive"},
        {MailAction::Kind::trash, "trash"},
        {MailAction::Kind::send, "send"},
        {MailAction::Kind::draft, "draft"},
        {MailAction::Kind::deldraft, "deldraft"},
        {MailAction::Kind::label, "label"},
    }};
};

}  // namespace corvane

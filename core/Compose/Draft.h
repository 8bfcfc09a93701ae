#pragma once

#include "Compose/DraftAttachment.h"
#include "CoreModel/Bytes.h"
#include "CoreModel/ComposeKind.h"
#include "CoreModel/EmailAddress.h"
#include "CoreModel/EnumRawValues.h"
#include "MIME/OutgoingMessage.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

// One message being written (table draft): what a compose window shows, where it came from,
// whether a server holds a copy and whether it is handed to the send queue.
struct Draft {
    enum class State {
        // May be edited, saved, uploaded, sent or discarded.
        editing,
        // A send of it is queued.
        sending,
    };

    // Absent until inserted.
    std::optional<std::int64_t> id;
    std::int64_t accountId = 0;
    // Must be a sender address of the account.
    std::string fromEmail;
    // Empty means none.
    std::string fromName;
    std::vector<EmailAddress> to;
    std::vector<EmailAddress> cc;
    std::vector<EmailAddress> bcc;
    std::string subject;
    std::string bodyText;
    // Used only when the draft is not plain.
    std::optional<std::string> bodyHtml;
    // The archived rich body the editor restores from; storage never looks inside.
    std::optional<Bytes> bodyRich;
    bool isPlain = false;
    ComposeKind kind = ComposeKind::newMessage;
    std::optional<std::int64_t> parentMessageId;
    std::optional<std::string> inReplyTo;
    std::optional<std::string> references;
    std::vector<DraftAttachment> attachments;
    // The folder holding the draft's copies of its attachment files, under the data folder's
    // drafts folder; removed with the draft.
    std::optional<std::string> filesDirectory;
    // The provider id of the copy last uploaded to a server's drafts, and the account whose
    // server holds it; set and cleared together.
    std::optional<std::string> remoteId;
    std::optional<std::int64_t> remoteAccountId;
    State state = State::editing;
    std::chrono::system_clock::time_point createdAt;
    std::chrono::system_clock::time_point updatedAt;

    // fromEmail, with fromName as the name unless it is empty.
    EmailAddress from() const;

    // The message this draft sends, dated `date`, with a fresh Message-ID on every call.
    MIME::OutgoingMessage outgoing(std::chrono::system_clock::time_point date) const;

    friend bool operator==(const Draft&, const Draft&) = default;
};

template <>
struct EnumRawValues<Draft::State> {
    static constexpr std::string_view typeName = "Draft.State";
    static constexpr bool listsAllCases = true;
    static constexpr std::array<std::pair<Draft::State, std::string_view>, 2> cases{{
        {Draft::State::editing, "editing"},
        {Draft::State::sending, "sending"},
    }};
};

}  // namespace corvane

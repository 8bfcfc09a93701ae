#pragma once

#include "Compose/Draft.h"
#include "Compose/FirstBody.h"
#include "CoreModel/Account.h"
#include "CoreModel/Attachment.h"
#include "CoreModel/Bytes.h"
#include "CoreModel/ComposeKind.h"
#include "CoreModel/Message.h"
#include "Storage/MailStore.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// Starts every new message, reply, reply to all and forward: picks the sender, builds the first
// body (blank lines for typing, the account's signature, and for replies and forwards the quoted
// parent), fills subject, recipients and reply headers, stores the draft and, for a forward,
// copies the parent's attachments into a folder of the draft's own. Opens no window.
//
// Blocks on the store and, through Server, on the account's server: call it on a worker. Several
// may run at once; each makes its own draft.
class NewDraft {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    struct Request {
        ComposeKind kind = ComposeKind::newMessage;
        // The message replied to or forwarded; ignored for a new message.
        std::optional<std::int64_t> parentId;
        // In the order the sidebar shows them.
        std::vector<Account> accounts;
        // The account the user is looking at, whose identity a new message starts from.
        std::optional<std::int64_t> preferredAccountId;
        // Nothing while it is not known: a forward then copies no attachments.
        std::optional<std::filesystem::path> dataDirectory;
    };

    // The parent as the forward header shows it.
    struct ForwardHeader {
        // Name and address as MIME::formatDisplay writes them.
        std::string from;
        TimePoint date;
        // As stored, not the forward subject.
        std::string subject;
        // Each recipient as formatDisplay writes it, joined by ", ".
        std::string to;
    };

    // The localised texts of the quote, which the application provides; called on the worker.
    struct Texts {
        // "On <date>, <sender> wrote:"
        std::function<std::string(TimePoint date, const std::string& sender)> quoteHeader;
        // The forward header's lines joined by "\n".
        std::function<std::string(const ForwardHeader&)> forwardHeader;
    };

    // The account's server, for what the store does not hold yet; called on the worker.
    struct Server {
        // Fetches and stores the body of a message that has none. Its failures are ignored.
        std::function<void(const Message&)> fetchBodyIfNeeded;
        // The bytes of an attachment of the account's message; nothing when they cannot be had.
        std::function<std::optional<Bytes>(const Attachment&, std::int64_t accountId)> fetchAttachment;
    };

    NewDraft(MailStore store, Texts texts, Server server);

    // The new draft's id. Nothing when the parent is asked for and gone or unreadable, when no
    // account can send, or when storing fails (logged); a forward whose attachment list cannot be
    // saved also gives nothing, while its row stays.
    std::optional<std::int64_t> create(const Request& request) const;

    // A new empty folder for one draft's files: the data folder's "drafts", then a new UUID.
    // Nothing without a data folder or when it cannot be created.
    static std::optional<std::filesystem::path> newDraftDirectory(
        const std::optional<std::filesystem::path>& dataDirectory);
    // The data folder's "drafts", which holds every draft's folder; nothing without a data folder.
    static std::optional<std::filesystem::path> draftsDirectory(
        const std::optional<std::filesystem::path>& dataDirectory);
    // The first body of a draft with the signature, replying to or forwarding `parent` (none: a
    // new message) whose plain text is `parentText`. The draft stores its plain characters; the
    // marked runs are what the compose window styles.
    FirstBody firstBody(ComposeKind kind, const std::string& signature, const std::optional<Message>& parent,
        const std::string& parentText) const;

private:
    // Copies of the parent's attachments (not the inline images a content id ties to its HTML),
    // each in a sub-folder of its own; those that cannot be read, fetched or written are left out.
    std::vector<DraftAttachment> forwardAttachments(const Message& parent, const std::filesystem::path& folder) const;

    MailStore store_;
    Texts texts_;
    Server server_;
};

}  // namespace corvane

#pragma once

#include "Compose/Draft.h"
#include "Compose/RichBody.h"
#include "CoreModel/Account.h"
#include "CoreModel/Identity.h"
#include "CoreModel/Message.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// What a compose session asks of the rest of the program, each a small interface so that the
// session runs in tests without a window or a database of its own.

// The stored side. Every call is one transaction; errors are thrown.
class ComposeStore {
public:
    virtual ~ComposeStore() = default;
    virtual std::optional<Draft> draft(std::int64_t id) = 0;
    // Every account with its status, in the sidebar's order.
    virtual std::vector<Account> accounts() = 0;
    virtual std::vector<Identity> allIdentities() = 0;
    virtual std::optional<Message> message(std::int64_t id) = 0;
    virtual std::string signature(std::int64_t accountId) = 0;
    virtual Draft updateDraft(Draft draft, bool upload) = 0;
    virtual void discardDraft(std::int64_t id) = 0;
    // The store's answer to a send: the queued operation's id, or the error it refused the send
    // with (the id is then 0).
    using SendAnswer = std::function<void(std::int64_t opId, std::exception_ptr refusal)>;
    // Queues the send. `answer` runs once, on the session's thread: before the call returns, or
    // later for a store that writes on a worker. It is the only way a refusal is reported.
    virtual void sendDraft(std::int64_t id, double delay,
        std::optional<std::chrono::system_clock::time_point> scheduledAt, std::optional<double> followUpAfter,
        std::chrono::system_clock::time_point now, SendAnswer answer)
        = 0;
};

// The editor's document while the window shows one.
class ComposeEditor {
public:
    virtual ~ComposeEditor() = default;
    virtual RichBody body() const = 0;
    // Replaces the whole body, not as the user's edit (the signature swap).
    virtual void setBody(const RichBody& body) = 0;
    // Gives the body's `ordinal`-th image run (counted from 0 in body order) the key and bytes of a
    // stored inline image: a change of format only, no edit.
    virtual void setImage(std::size_t ordinal, const RichBody::Image& image) = 0;
    // Puts the image (shown `width` × `height`) and a line break in place of the selection, as an edit.
    virtual void insertImage(const RichBody::Image& image, int width, int height) = 0;
};

// Runs a call later on the session's thread, on the monotonic clock.
class ComposeScheduler {
public:
    using Token = std::uint64_t;
    virtual ~ComposeScheduler() = default;
    virtual Token after(std::chrono::milliseconds delay, std::function<void()> call) = 0;
    // Nothing for a token that ran or was cancelled.
    virtual void cancel(Token token) = 0;
};

// The application around the session.
class ComposeHost {
public:
    struct ImageSize {
        int width = 0;
        int height = 0;
    };
    virtual ~ComposeHost() = default;
    // False until the database is open.
    virtual bool storeReady() const = 0;
    // Wakes the account's synchronisation; nothing without a mail service.
    virtual void kick(std::int64_t accountId) = 0;
    // Shows the undo-send banner for the queued send.
    virtual void didQueueSend(std::int64_t opId, std::int64_t draftId, const std::string& subject,
        std::int64_t accountId, double delay, std::optional<std::chrono::system_clock::time_point> scheduledAt)
        = 0;
    // A new, empty files folder for a draft; none when there is no data folder.
    virtual std::optional<std::filesystem::path> newDraftDirectory() = 0;
    // The folder that holds every draft's folder; none when there is no data folder.
    virtual std::optional<std::filesystem::path> draftsDirectory() const = 0;
    // The size in points of the image in the file, none when it is no image that can be loaded.
    virtual std::optional<ImageSize> imageSize(const std::filesystem::path& file) = 0;
    // The numeric value of a user default; none when absent or not a number.
    virtual std::optional<double> numberSetting(const std::string& key) const = 0;
};

}  // namespace corvane

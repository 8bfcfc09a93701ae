/*
 * Turns a compose request into a stored draft and gives back its id. create picks the sending
 * identity, lets the server complete the parent, builds subject, recipients and body, and stores
 * the row; a forward then gets a folder, copies of the attachments and a second save. Most failed
 * reads only make the draft poorer, while a parent that cannot be read, a missing identity or a
 * failed save ends the work. No member changes after construction, so calls meet only in the store
 * and behind the callbacks.
 */
#include "Compose/NewDraft.h"

#include "Attachments/AttachmentExport.h"
#include "Compose/DraftFiles.h"
#include "Compose/DraftStore.h"
#include "Compose/RichBodyCoding.h"
#include "Compose/SignatureStore.h"
#include "MIME/MIME.h"
#include "Platform/Ascii.h"
#include "Platform/Demangle.h"
#include "Platform/FileOperations.h"
#include "Platform/FileSystem.h"
#include "Platform/Log.h"
#include "Platform/Uuid.h"
#include "Senders/SenderPolicy.h"
#include "Senders/SenderPolicyStore.h"
#include "Storage/AttachmentStore.h"
#include "Storage/MessageListStore.h"
#include "Storage/MessageStore.h"
#include "Storage/ReaderStore.h"
#include "Storage/StorageLocation.h"

#include <set>

namespace corvane {

namespace fs = std::filesystem;

namespace {

// Folder names and attachment ids in the UUID's standard upper-case form.
std::string newUuid()
{
    return Ascii::uppercased(Uuid::random());
}

// The failing error's type, for the log.
std::string errorType(std::exception_ptr error)
{
    try {
        // Rethrowing gives access to the object behind the pointer, and typeid on the caught
        // reference then names its actual class, not std::exception.
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return demangledName(typeid(failure)).value_or("std::exception");
    } catch (...) {
        const std::type_info* type = currentExceptionType();
        return type ? demangledName(*type).value_or("okänt fel") : "okänt fel";
    }
}

void logFailure(std::exception_ptr error)
{
    // Only the type of the error is written, not its message.
    Log::error("compose", "Utkastet kunde inte skapas: " + errorType(error));
}

// A read whose failure only takes something away: its fallback is used instead.
template <class Value, class Read>
Value orElse(Value fallback, Read&& read)
{
    // Swallows every exception without logging it, so it suits only reads whose fallback is an
    // acceptable answer. The fallback's type decides Value, and the result of read is converted to
    // it.
    try {
        return read();
    } catch (...) {
        return fallback;
    }
}

std::string displayList(const std::vector<EmailAddress>& addresses)
{
    std::string text;
    for (std::size_t index = 0; index < addresses.size(); ++index) {
        if (index > 0) {
            text += ", ";
        }
        text += MIME::formatDisplay(addresses[index]);
    }
    return text;
}

// The pointer leads into `accounts` and holds only while that vector lives unchanged. Null means
// that no account has the id.
const Account* accountWithId(const std::vector<Account>& accounts, std::int64_t id)
{
    for (const Account& account : accounts) {
        if (account.id == id) {
            return &account;
        }
    }
    return nullptr;
}

}  // namespace

NewDraft::NewDraft(MailStore store, Texts texts, Server server)
    : store_(std::move(store))
    , texts_(std::move(texts))
    , server_(std::move(server))
{
}

std::optional<fs::path> NewDraft::draftsDirectory(const std::optional<fs::path>& dataDirectory)
{
    if (!dataDirectory) {
        return std::nullopt;
    }
    return StorageLocation{*dataDirectory}.draftsDirectory();
}

std::optional<fs::path> NewDraft::newDraftDirectory(const std::optional<fs::path>& dataDirectory)
{
    const std::optional<fs::path> drafts = draftsDirectory(dataDirectory);
    if (!drafts) {
        return std::nullopt;
    }
    try {
        // The random name keeps drafts made at the same time in separate folders.
        const fs::path folder = *drafts / newUuid();
        FileSystem::createPrivateDirectories(folder);
        return folder;
    } catch (const std::exception& error) {
        Log::warning("compose", std::string("Utkastets mapp kunde inte skapas: ") + error.what());
        return std::nullopt;
    }
}

FirstBody NewDraft::firstBody(ComposeKind kind, const std::string& signature, const std::optional<Message>& parent,
    const std::string& parentText) const
{
    // Without a parent there is no header, and make is given null, not an empty text. This also
    // covers a reply or forward that was requested without a parent id.
    if (!parent) {
        return FirstBody::make(signature, nullptr, {});
    }
    std::string header;
    if (kind == ComposeKind::forward) {
        header = texts_.forwardHeader(ForwardHeader{
            .from = MIME::formatDisplay(EmailAddress{.name = parent->fromName, .address = parent->fromAddr}),
            .date = parent->date,
            .subject = parent->subject,
            .to = displayList(parent->to),
        });
    } else {
        header = texts_.quoteHeader(parent->date, parent->senderDisplay());
    }
    return FirstBody::make(signature, &header, parentText);
}

std::optional<std::int64_t> NewDraft::create(const Request& request) const
{
    const std::vector<Identity> identities
        = orElse(std::vector<Identity>(), [&] { return SenderPolicyStore(store_).allIdentities(); });

    std::optional<Message> parent;
    // A reply or forward without a parentId skips this block and is built like a new message,
    // though the draft keeps the requested kind.
    if (request.kind != ComposeKind::newMessage && request.parentId) {
        parent = orElse(std::optional<Message>(), [&] { return MessageStore(store_).message(*request.parentId); });
        // A missing row and a failed read look the same here, and both stop before anything has
        // been stored.
        if (!parent) {
            return std::nullopt;
        }
    }

    std::optional<Identity> identity;
    // A parent whose account is not in the request's list is treated like no parent at all when
    // the sender is chosen.
    if (const Account* account = parent ? accountWithId(request.accounts, parent->accountId) : nullptr) {
        identity = SenderPolicy::replyIdentity(*parent, *account, identities);
    } else {
        identity = SenderPolicy::newMessageIdentity(request.preferredAccountId, request.accounts, identities);
    }
    if (!identity) {
        return std::nullopt;
    }

    Draft draft{
        .accountId = identity->accountId,
        .fromEmail = identity->email,
        .fromName = identity->name,
        .kind = request.kind,
        .parentMessageId = parent ? parent->id : std::nullopt,
        .state = Draft::State::editing,
    };
    // The signature follows the chosen identity's account, which for a reply can be another than
    // preferredAccountId.
    const std::string signature
        = orElse(std::string(), [&] { return SignatureStore(store_).signature(identity->accountId); });

    std::string parentText;
    if (parent) {
        try {
            // Has to run before the reads below, since they pick up what the fetch has stored.
            server_.fetchBodyIfNeeded(*parent);
        } catch (...) {
            // The quote then uses what the store has.
        }
        const std::optional<Message> first = parent;
        // The copy read earlier serves both when this read throws and when the row has gone in the
        // meantime.
        parent = orElse(first, [&] { return MessageStore(store_).message(*first->id).value_or(*first); });
        // The snippet stands in when the body text is missing or cannot be read.
        parentText = orElse(
            parent->snippet, [&] { return MessageListStore(store_).bodyText(*parent).value_or(parent->snippet); });

        // A forward gets only a subject: recipients, inReplyTo and references are filled in for
        // replies alone.
        if (request.kind == ComposeKind::forward) {
            draft.subject = MIME::forwardSubject(parent->subject);
        } else {
            // Gathered from both identities and accounts, so the accounts' addresses still count
            // as the user's own when the identities could not be read. All pass through the same
            // normalize, which makes two spellings it treats as equal one entry.
            std::set<std::string> own;
            for (const Identity& known : identities) {
                own.insert(SenderPolicy::normalize(known.email));
            }
            for (const Account& account : request.accounts) {
                own.insert(SenderPolicy::normalize(account.email));
            }
            draft.subject = MIME::replySubject(parent->subject);
            draft.inReplyTo = parent->messageIdHeader;
            draft.references = MIME::replyReferences(parent->references, parent->messageIdHeader);
            SenderPolicy::Recipients recipients
                = SenderPolicy::replyRecipients(*parent, request.kind == ComposeKind::replyAll, own);
            draft.to = std::move(recipients.to);
            draft.cc = std::move(recipients.cc);
        }
    }
    const FirstBody body = firstBody(request.kind, signature, parent, parentText);
    draft.bodyText = body.text();
    // archive gives nothing for a body that has no stored form, for example one over the size
    // limit; the plain text is set either way.
    draft.bodyRich = RichBodyCoding::archive(RichBody::fromFirstBody(body));

    try {
        // The stored draft replaces the local one, because the update below and the returned id
        // build on what the store gives back.
        draft = DraftStore(store_).createDraft(std::move(draft));
    } catch (...) {
        logFailure(std::current_exception());
        return std::nullopt;
    }

    // Files are copied only once the row exists, so a failed createDraft leaves no folder behind.
    // Without a folder the forward is still returned, but with no attachments.
    if (request.kind == ComposeKind::forward && parent) {
        if (const std::optional<fs::path> folder = newDraftDirectory(request.dataDirectory)) {
            draft.filesDirectory = folder->string();
            draft.attachments = forwardAttachments(*parent, *folder);
            try {
                DraftStore(store_).updateDraft(draft, false);
            } catch (...) {
                logFailure(std::current_exception());
                // No row names the copies: they would stay behind for good.
                DraftFiles::of(store_).removeFolder(draft.filesDirectory);
                return std::nullopt;
            }
        }
    }
    return draft.id;
}

std::vector<DraftAttachment> NewDraft::forwardAttachments(const Message& parent, const fs::path& folder) const
{
    if (!parent.id) {
        return {};
    }
    // A list that cannot be read counts as empty, and the forward goes on without attachments.
    const std::vector<Attachment> items
        = orElse(std::vector<Attachment>(), [&] { return AttachmentStore(store_).visibleAttachments({*parent.id}); });
    std::vector<DraftAttachment> copies;
    for (const Attachment& item : items) {
        std::optional<Bytes> bytes;
        try {
            bytes = ReaderStore(store_).attachmentData(item);
            // The server is asked only when the store answers that it has no data for the
            // attachment.
            if (!bytes) {
                bytes = server_.fetchAttachment(item, parent.accountId);
            }
        } catch (...) {
            continue;
        }
        if (!bytes) {
            continue;
        }
        const std::string name = AttachmentExport::filename(item);
        // A folder for each copy lets two attachments that are both called "image.png" keep their
        // name.
        const fs::path file = folder / newUuid() / name;
        try {
            FileSystem::createPrivateDirectories(file.parent_path());
            FileSystem::writeNewFile(file, asStringView(*bytes));
        } catch (const std::exception& error) {
            Log::error("compose", std::string("Bilagan kunde inte kopieras: ") + error.what());
            continue;
        }
        // The id is a UUID of its own, not the one in the path, and the size is counted from the
        // bytes written, not taken from the parent's attachment.
        copies.push_back(DraftAttachment{
            .id = newUuid(),
            .filename = name,
            .mimeType = item.mimeType,
            .contentId = std::nullopt,
            .path = file.string(),
            .size = static_cast<std::int64_t>(bytes->size()),
        });
    }
    return copies;
}

}  // namespace corvane

// Bodies and attachments on demand, and the attachment index.
#include "Providers/Gmail/GmailSync.h"

#include "Auth/Base64URL.h"
#include "Ingestion/Ingestion.h"
#include "MIME/HTMLText.h"
#include "MIME/MIME.h"
#include "Providers/Gmail/GmailError.h"
#include "Providers/Gmail/GmailPartWalk.h"
#include "Providers/Gmail/GmailSearch.h"
#include "Providers/PageTrail.h"
#include "Storage/AttachmentStore.h"
#include "Storage/ReaderStore.h"

#include <utility>

namespace corvane {

namespace {

// One search page asks for this many references.
constexpr int attachmentSearchPage = 500;
// Half a million messages with attachments; beyond that the server is looping.
constexpr std::size_t mostAttachmentSearchPages = 1'000;

}  // namespace

// Fetches the full message, picks out text and HTML, saves them with the attachment list and
// returns the plain text. indexAttachments calls it just for that save, so the store write matters
// as much as the returned value.
std::string GmailSync::fetchBody(std::int64_t messageId, std::stop_token stop)
{
    return authorised([&] {
        const std::optional<Message> message = storedMessage(messageId);
        if (!message) {
            // indexAttachments relies on this kind: it takes notFound, local or remote, as a
            // reason to clear the message's mark instead of recording a failure.
            throw GmailError::notFound();
        }
        const GmailMessage full = api_.messageFull(message->remoteId, stop);
        if (!full.payload) {
            throw GmailError::invalidResponse();
        }
        GmailMapping::ExtractedBody body = GmailMapping::extractBody(*full.payload);
        // Some body parts come without their content, only with an attachment id. This fetches one
        // and decodes it with the part's declared charset, or passes no charset when none was
        // declared.
        const auto fetchPart = [&](const std::string& attachmentId, const std::optional<std::string>& charset) {
            const std::string bytes = api_.attachment(message->remoteId, attachmentId, stop);
            return MIME::string(bytes, charset ? std::optional<std::string_view>(*charset) : std::nullopt);
        };
        // The extra request is made only when the text was not already in the full message.
        if (!body.text && body.pendingTextAttachmentId) {
            body.text = fetchPart(*body.pendingTextAttachmentId, body.textCharset);
        }
        // Without any text, the HTML is what the text is made from.
        if (!body.html && body.pendingHTMLAttachmentId) {
            body.html = fetchPart(*body.pendingHTMLAttachmentId, body.htmlCharset);
        }
        // The order of preference is real text, then text made from the HTML, then an empty
        // string, so a message without either still gets a saved body.
        const std::string text = body.text ? *body.text : body.html ? HTMLText::plainText(*body.html) : std::string();
        Ingestion(store_).saveBody(messageId, text, body.html, body.attachments);
        return text;
    });
}

Bytes GmailSync::fetchAttachment(const Attachment& attachment, std::stop_token stop)
{
    // A blob already in the store is returned without any request, so this path works offline and
    // needs no authorisation.
    if (attachment.blob && store_.blobs().contains(*attachment.blob)) {
        return store_.blobs().get(*attachment.blob);
    }
    return authorised([&] {
        const std::optional<Message> message = storedMessage(attachment.messageId);
        if (!message) {
            throw GmailError::notFound();
        }
        const GmailMessage full = api_.messageFull(message->remoteId, stop);
        // The pointer leads into full.payload, so full must outlive every use of part.
        const GmailPart* part = full.payload ? GmailMapping::findPart(attachment.partId, *full.payload) : nullptr;
        if (!part || !part->body) {
            throw GmailError::notFound();
        }
        std::optional<std::string> bytes;
        if (part->body->data) {
            bytes = Base64URL::decode(*part->body->data);
        }
        // The content can be inline or behind an attachment id. The second request is made only
        // when the inline data is absent or gave no bytes.
        if (!bytes && part->body->attachmentId) {
            bytes = api_.attachment(message->remoteId, *part->body->attachmentId, stop);
        }
        if (!bytes) {
            throw GmailError::notFound();
        }
        Bytes data = toBytes(*bytes);
        // Data can be saved only against a stored attachment row. Without an id the bytes are
        // still returned, but the next call has to fetch them again.
        if (attachment.id) {
            ReaderStore(store_).saveAttachmentData(*attachment.id, data);
        }
        return data;
    });
}

// Works in two stages: a server search marks which messages have attachments, then up to limit
// marked messages are fetched to learn the details. The result counts the candidates picked,
// including those that failed or were gone, so it is no count of successes.
std::int64_t GmailSync::indexAttachments(std::int64_t limit, std::stop_token stop)
{
    const AttachmentStore attachments(store_);
    bool searchDone = false;
    std::set<std::int64_t> failures;
    {
        // The shared state is copied under the lock and the lock released, so it is not held
        // during the network calls that follow.
        const std::lock_guard guard(indexMutex_);
        searchDone = attachmentSearchDone_;
        failures = indexFailures_;
    }
    if (!searchDone) {
        authorised([&] {
            std::optional<std::string> pageToken;
            PageTrail trail(mostAttachmentSearchPages);
            do {
                auto [references, next] = api_.listMessages(
                    {}, std::string(GmailSearch::hasAttachment), attachmentSearchPage, pageToken, stop);
                if (!references.empty()) {
                    std::vector<std::string> ids;
                    for (const GmailMessageRef& reference : references) {
                        ids.push_back(reference.id);
                    }
                    // Marks are written page by page, so those already stored remain if a later
                    // page fails.
                    attachments.markHasAttachments(accountId_, ids);
                }
                pageToken = std::move(next);
                followPage(trail, pageToken);
            } while (pageToken);
        });
        const std::lock_guard guard(indexMutex_);
        // Set only after the last page. An error or a stop during the search leaves it false, and
        // the next call starts again from the first page.
        attachmentSearchDone_ = true;
    }

    const std::vector<Message> candidates = attachments.messagesNeedingAttachmentInfo(accountId_, limit, failures);
    for (const Message& candidate : candidates) {
        if (!candidate.id) {
            continue;
        }
        try {
            fetchBody(*candidate.id, stop);
        } catch (const GmailError& error) {
            // Lost authorisation would fail the remaining candidates too, so it ends the run
            // instead of marking each one as failed.
            if (error.kind() == GmailError::Case::unauthorized) {
                throw;
            }
            if (error.kind() == GmailError::Case::notFound) {
                // Gone here or on the server: clearing the mark keeps it from being picked again.
                attachments.saveAttachmentInfo(*candidate.id, {});
                continue;
            }
            const std::lock_guard guard(indexMutex_);
            // One failing message must not hold up the others. Its id goes to the candidate query
            // in later calls, so the limit is not used up by the same failures.
            indexFailures_.insert(*candidate.id);
        } catch (const std::exception&) {
            // A requested stop often surfaces as an exception. Rethrowing it keeps a cancelled
            // message from being recorded as failed.
            if (stop.stop_requested()) {
                throw;
            }
            const std::lock_guard guard(indexMutex_);
            indexFailures_.insert(*candidate.id);
        }
    }
    return static_cast<std::int64_t>(candidates.size());
}

}  // namespace corvane

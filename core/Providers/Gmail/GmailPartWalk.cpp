/*
 * Walks the tree of MIME parts in a Gmail message to find its text body, HTML body and
 * attachments. extractBody() keeps a stack of parts still to see, and visit() files each one as an
 * attachment, opens it up as a container or offers it as a body. A body whose bytes are not in the
 * record is noted by attachment id and charset, to be fetched and decoded later. findPart()
 * searches the same tree by part id.
 */
#include "Providers/Gmail/GmailPartWalk.h"

#include "Auth/Base64URL.h"
#include "MIME/MIME.h"
#include "Platform/Unicode.h"

namespace corvane::GmailMapping {

namespace {

constexpr std::string_view defaultFilename = "attachment";
constexpr std::string_view defaultMimeType = "application/octet-stream";

// References to one body's three fields in ExtractedBody, which let takeBody() serve text and HTML
// alike. They are valid only as long as that ExtractedBody.
struct BodyFields {
    std::optional<std::string>& text;
    std::optional<std::string>& pendingAttachmentId;
    std::optional<std::string>& charset;
};

// Decoded at once when the part carries its bytes (only cleanly encoded ones count), else left
// to fetch by attachment id.
void takeBody(const GmailPart& part, const std::optional<std::string>& charset, BodyFields fields)
{
    if (!part.body) {
        return;
    }
    if (part.body->data) {
        // Data that does not decode falls through to the attachment id below. When that is missing
        // too, nothing is set, and a later part of the same type can still become the body.
        if (const std::optional<std::string> bytes = Base64URL::decode(*part.body->data)) {
            fields.text = MIME::string(*bytes, charset);
            return;
        }
    }
    if (part.body->attachmentId) {
        // The charset is stored only on this path: bytes decoded above have already used it, while
        // fetched ones will need it later.
        fields.pendingAttachmentId = part.body->attachmentId;
        fields.charset = charset;
    }
}

std::string_view trimmed(std::string_view text, std::string_view characters)
{
    // Text made up only of `characters` gives an empty view. Past this check the search from the
    // end is sure to find something, so the length cannot wrap.
    const std::size_t begin = text.find_first_not_of(characters);
    if (begin == std::string_view::npos) {
        return {};
    }
    return text.substr(begin, text.find_last_not_of(characters) - begin + 1);
}

AttachmentInfo attachmentOf(const GmailPart& part, std::string name, const std::string& mediaType, bool isInline)
{
    AttachmentInfo info;
    info.partId = part.partId.value_or("");
    info.filename = name.empty() ? std::string(defaultFilename) : std::move(name);
    info.mimeType = mediaType.empty() ? std::string(defaultMimeType) : mediaType;
    info.size = part.body ? part.body->size.value_or(0) : 0;
    if (const std::optional<std::string> contentId = part.header("Content-ID")) {
        // The angle brackets go, so "<image1>" becomes "image1", the form in which an HTML body's
        // cid: links name it.
        info.contentId = std::string(trimmed(*contentId, "<> "));
    }
    info.isInline = isInline;
    return info;
}

// One part of the walk; `pending` receives the children to visit next, last first.
void visit(const GmailPart& part, ExtractedBody& found, std::vector<const GmailPart*>& pending)
{
    const std::string mediaType = Unicode::lowercasedRepairing(part.mimeType.value_or(""));
    const std::string disposition = Unicode::lowercasedRepairing(part.header("Content-Disposition").value_or(""));
    std::string name = MIME::decodeEncodedWords(part.filename.value_or(""));

    // A file name alone makes a part an attachment, so a named text/plain part never becomes the
    // body. The return also keeps the walk out of its children: the texts inside an attached
    // message must not be taken for this message's own.
    if (!name.empty() || disposition.starts_with("attachment")) {
        found.attachments.push_back(attachmentOf(part, std::move(name), mediaType, disposition.starts_with("inline")));
        return;
    }
    if (part.parts && !part.parts->empty()) {
        // Pushed last to first, so that the stack gives them back in document order. The choice of
        // the first text and HTML part below depends on it.
        for (auto child = part.parts->rbegin(); child != part.parts->rend(); ++child) {
            pending.push_back(&*child);
        }
        return;
    }
    const std::optional<std::string> charset = charsetParameter(part.header("Content-Type"));
    // The first usable part of each type wins. A pending attachment id fills the place just as
    // decoded text does, so a later part cannot displace a body still to be fetched.
    if (mediaType == "text/plain" && !found.text && !found.pendingTextAttachmentId) {
        takeBody(part, charset, {found.text, found.pendingTextAttachmentId, found.textCharset});
    } else if (mediaType == "text/html" && !found.html && !found.pendingHTMLAttachmentId) {
        takeBody(part, charset, {found.html, found.pendingHTMLAttachmentId, found.htmlCharset});
    }
}

}  // namespace

ExtractedBody extractBody(const GmailPart& root)
{
    ExtractedBody found;
    // An explicit stack instead of recursion, so deeply nested parts do not use up the call stack.
    // The pointers lead into `root`, which is not changed during the walk.
    std::vector<const GmailPart*> pending{&root};
    while (!pending.empty()) {
        const GmailPart* part = pending.back();
        pending.pop_back();
        visit(*part, found, pending);
    }
    return found;
}

const GmailPart* findPart(std::string_view partId, const GmailPart& root)
{
    std::vector<const GmailPart*> pending{&root};
    while (!pending.empty()) {
        const GmailPart* part = pending.back();
        pending.pop_back();
        // A part without an id never matches, not even an empty `partId`. The result points into
        // `root` and lives only as long as it does.
        if (part->partId == partId) {
            return part;
        }
        if (part->parts) {
            for (const GmailPart& child : *part->parts) {
                pending.push_back(&child);
            }
        }
    }
    return nullptr;
}

std::optional<std::string> charsetParameter(const std::optional<std::string>& contentType)
{
    if (!contentType) {
        return std::nullopt;
    }
    std::string_view rest = *contentType;
    bool mediaType = true;
    while (!rest.empty()) {
        const std::size_t semicolon = rest.find(';');
        const std::string_view piece = rest.substr(0, semicolon);
        rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
        // Empty pieces are skipped before the media type is counted off, so a stray leading ";"
        // does not make the real media type look like a parameter.
        if (piece.empty()) {
            continue;
        }
        // The first piece that is not empty is the media type itself and is never read as a
        // parameter.
        if (mediaType) {
            mediaType = false;
            continue;
        }
        const std::size_t equals = piece.find('=');
        if (equals == std::string_view::npos || equals == 0 || equals + 1 == piece.size()) {
            // One side only ("charset=", "=x" or no sign): not a parameter with a value.
            continue;
        }
        const std::string_view name = trimmed(piece.substr(0, equals), " \t");
        const std::string_view value = trimmed(piece.substr(equals + 1), " \t");
        // The name is compared without regard to case, and the value keeps its own: from
        // `text/plain; Charset="UTF-8"` comes UTF-8, without the quotes. The first charset with a
        // value wins.
        if (Unicode::lowercasedRepairing(name) == "charset") {
            return std::string(trimmed(value, "\""));
        }
    }
    return std::nullopt;
}

}  // namespace corvane::GmailMapping

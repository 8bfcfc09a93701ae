#pragma once

#include "Providers/Gmail/GmailRecords.h"
#include "Storage/AttachmentInfo.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The bodies and attachments of a message fetched whole, found in its tree of parts. Pure
// functions, safe from any thread.
namespace corvane::GmailMapping {

// What a walk found. A body is either decoded text or, when the API left its bytes out, the
// attachment id to fetch them by, with the charset to decode them in; never both.
struct ExtractedBody {
    std::optional<std::string> text;
    std::optional<std::string> html;
    std::optional<std::string> pendingTextAttachmentId;
    std::optional<std::string> pendingHTMLAttachmentId;
    std::optional<std::string> textCharset;
    std::optional<std::string> htmlCharset;
    // In the order the walk meets them.
    std::vector<AttachmentInfo> attachments;

    friend bool operator==(const ExtractedBody&, const ExtractedBody&) = default;
};

// Depth first in document order: the first unnamed text/plain and text/html leaves are the
// bodies; a part with a file name or an attachment disposition is one attachment, its children
// unvisited; containers are walked whatever their multipart kind.
ExtractedBody extractBody(const GmailPart& root);

// The part with that id; when ids repeat, the last child's subtree is searched first.
const GmailPart* findPart(std::string_view partId, const GmailPart& root);

// The charset parameter of a Content-Type value, without quotes, its letter case kept.
std::optional<std::string> charsetParameter(const std::optional<std::string>& contentType);

}  // namespace corvane::GmailMapping

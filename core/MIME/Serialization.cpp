#include "MIME/Serialization.h"
#include "Platform/Ascii.h"

#include "Coding/Base64.h"
#include "MIME/OutgoingError.h"
#include "MIME/SendableAddress.h"
#include "MIME/TextScan.h"
#include "Platform/FileNames.h"
#include "Platform/TextSegments.h"
#include "Platform/Unicode.h"
#include "Platform/Uuid.h"

#include <array>
#include <ctime>

namespace corvane::MIME {

namespace {

constexpr std::string_view crlf = "\r\n";
// RFC 5322 section 2.1.1: lines SHOULD stay within 78 characters and MUST within 998.
constexpr std::size_t preferredLineLength = 78;
constexpr std::size_t maximumLineLength = 998;
// The longest header name an id is written after ("In-Reply-To: "), so any id that passes
// fits on one line.
constexpr std::size_t maximumMessageIdLength = maximumLineLength - 13;
// References keeps the thread's root and the most recent ids (RFC 5322 section 3.6.4); a
// long thread would otherwise grow the header without limit.
constexpr std::size_t keptRecentReferences = 20;

// Besides control and non-ASCII characters, text that holds "=?" is encoded: readers decode
// anything that looks like an encoded word, also inside quotes, so a literal one would show as
// its decoded text.
bool needsEncoding(std::string_view text)
{
    if (text.find("=?") != std::string_view::npos) {
        return true;
    }
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x80) {
            return true;
        }
    }
    return false;
}

// RFC 2231 "<parameter>*=UTF-8''<percent-encoded>", never split into numbered continuations.
std::string extendedParameter(std::string_view parameter, std::string_view value)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string encoded = std::string(parameter) + "*=UTF-8''";
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (Ascii::isAlphanumeric(c) || std::string_view("!#$&+-.^_`|~").find(c) != std::string_view::npos) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += digits[byte >> 4];
            encoded += digits[byte & 0x0F];
        }
    }
    return encoded;
}

std::string encodedWords(std::string_view value)
{
    // 45 bytes of UTF-8 are 60 base64 characters.
    constexpr std::size_t maximumChunk = 45;
    std::vector<std::string_view> chunks;
    const char* chunkBegin = nullptr;
    std::size_t chunkSize = 0;
    for (const std::string_view character : TextSegments::graphemes(value)) {
        if (chunkSize > 0 && chunkSize + character.size() > maximumChunk) {
            chunks.emplace_back(chunkBegin, chunkSize);
            chunkSize = 0;
        }
        if (chunkSize == 0) {
            chunkBegin = character.data();
        }
        chunkSize += character.size();
    }
    if (chunkSize > 0) {
        chunks.emplace_back(chunkBegin, chunkSize);
    }
    std::string result;
    for (const std::string_view chunk : chunks) {
        if (!result.empty()) {
            result += crlf;
            result += ' ';
        }
        result += "=?UTF-8?B?";
        result += Base64::encode(chunk);
        result += "?=";
    }
    return result;
}

// Length of the last physical line of a header value that may already hold folds.
std::size_t lastLineLength(std::string_view text)
{
    const std::size_t fold = text.rfind(crlf);
    return fold == std::string_view::npos ? text.size() : text.size() - fold - crlf.size();
}

std::size_t firstLineLength(std::string_view text)
{
    const std::size_t fold = text.find(crlf);
    return fold == std::string_view::npos ? text.size() : fold;
}

// "Name: a<separator>b …", moved to a new line starting with a space wherever the next item
// would carry the line past 78 characters. Folding only at separators keeps each item whole.
std::string foldedHeader(std::string_view name, const std::vector<std::string>& items, std::string_view separator)
{
    std::string header(name);
    header += ": ";
    std::size_t lineLength = header.size();
    for (std::size_t index = 0; index < items.size(); ++index) {
        const std::string& item = items[index];
        if (index > 0) {
            // A separator such as ", " keeps its comma on the line it ends.
            const std::string_view mark = TextScan::trimmed(separator, false);
            if (lineLength + separator.size() + firstLineLength(item) > preferredLineLength) {
                header += mark;
                header += crlf;
                header += ' ';
                lineLength = 1;
            } else {
                header += separator;
                lineLength += separator.size();
            }
        }
        header += item;
        lineLength = item.find(crlf) == std::string::npos ? lineLength + item.size() : lastLineLength(item);
    }
    return header;
}

// One "<left@right>" id of visible ASCII, neither side empty, short enough for one line.
bool isMessageId(std::string_view id)
{
    if (id.size() < 5 || id.size() > maximumMessageIdLength || id.front() != '<' || id.back() != '>') {
        return false;
    }
    const std::string_view inner = id.substr(1, id.size() - 2);
    for (const char c : inner) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == '<' || c == '>') {
            return false;
        }
    }
    const std::size_t at = inner.rfind('@');
    return at != std::string_view::npos && at > 0 && at + 1 < inner.size();
}

std::string withoutControls(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        if (!Ascii::isControl(c)) {
            result += c;
        }
    }
    return result;
}

// The well-formed ids of a References or In-Reply-To value from stored or received mail.
// A control character inside an id is dropped rather than let it start a header line of its
// own; whatever then fails the form is left out.
std::vector<std::string> messageIds(std::string_view value)
{
    std::vector<std::string> ids;
    std::size_t open = value.find('<');
    while (open != std::string_view::npos) {
        const std::size_t close = value.find('>', open + 1);
        if (close == std::string_view::npos) {
            break;
        }
        const std::size_t nextOpen = value.find('<', open + 1);
        if (nextOpen < close) {
            open = nextOpen;
            continue;
        }
        std::string id = withoutControls(value.substr(open, close - open + 1));
        if (isMessageId(id)) {
            ids.push_back(std::move(id));
        }
        open = value.find('<', close + 1);
    }
    return ids;
}

std::vector<std::string> keptReferences(std::vector<std::string> ids)
{
    if (ids.size() <= keptRecentReferences + 1) {
        return ids;
    }
    std::vector<std::string> kept;
    kept.reserve(keptRecentReferences + 1);
    kept.push_back(std::move(ids.front()));
    for (std::size_t index = ids.size() - keptRecentReferences; index < ids.size(); ++index) {
        kept.push_back(std::move(ids[index]));
    }
    return kept;
}

std::vector<std::string> formattedAddresses(const std::vector<EmailAddress>& addresses)
{
    std::vector<std::string> formatted;
    formatted.reserve(addresses.size());
    for (const EmailAddress& address : addresses) {
        formatted.push_back(formatAddress(address));
    }
    return formatted;
}

// "^[A-Za-z0-9!#$&^_.+-]{1,64}/[A-Za-z0-9!#$&^_.+-]{1,64}$"
bool isMediaType(std::string_view type)
{
    const auto isTokenPart = [](std::string_view text) {
        if (text.empty() || text.size() > 64) {
            return false;
        }
        for (const char c : text) {
            const bool alphanumeric = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            if (!alphanumeric && std::string_view("!#$&^_.+-").find(c) == std::string_view::npos) {
                return false;
            }
        }
        return true;
    };
    const std::size_t slash = type.find('/');
    return slash != std::string_view::npos && isTokenPart(type.substr(0, slash)) && isTokenPart(type.substr(slash + 1));
}

std::string lineWrappedBase64(std::string_view bytes)
{
    constexpr std::size_t lineLength = 76;
    const std::string encoded = Base64::encode(bytes);
    std::string wrapped;
    wrapped.reserve(encoded.size() + encoded.size() / lineLength * 2);
    for (std::size_t at = 0; at < encoded.size(); at += lineLength) {
        if (at > 0) {
            wrapped += crlf;
        }
        wrapped.append(encoded, at, lineLength);
    }
    return wrapped;
}

std::string withCrlfLineEnds(std::string_view text)
{
    std::string result;
    result.reserve(text.size() + text.size() / 32);
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
            continue;  // the LF that follows writes the pair
        }
        if (text[at] == '\n') {
            result += crlf;
        } else {
            result += text[at];
        }
    }
    return result;
}

}  // namespace

std::string escapedQuoted(std::string_view text)
{
    std::string result;
    result.reserve(text.size() + 2);
    for (const char c : text) {
        if (c == '\\' || c == '"') {
            result += '\\';
        }
        result += c;
    }
    return result;
}

std::string part(const std::vector<std::string>& headers, std::string_view body)
{
    std::string result;
    for (std::size_t index = 0; index < headers.size(); ++index) {
        if (index > 0) {
            result += crlf;
        }
        result += headers[index];
    }
    result += crlf;
    result += crlf;
    result += lineWrappedBase64(body);
    result += crlf;
    return result;
}

std::string textPart(std::string_view text, std::string_view subtype)
{
    return part({"Content-Type: text/" + std::string(subtype) + "; charset=UTF-8", "Content-Transfer-Encoding: base64"},
        withCrlfLineEnds(text));
}

std::string multipart(std::string_view subtype, const std::vector<std::string>& parts)
{
    const std::string boundary = "cv-" + std::string(subtype) + "-" + Uuid::random();
    std::string result = "Content-Type: multipart/" + std::string(subtype) + "; boundary=\"" + boundary + "\"";
    result += crlf;
    result += crlf;
    for (const std::string& child : parts) {
        result += "--" + boundary;
        result += crlf;
        result += child;
    }
    result += "--" + boundary + "--";
    result += crlf;
    return result;
}

std::string attachmentPart(const OutgoingAttachment& attachment, bool inlineDisposition)
{
    const std::string name = safeFilename(Unicode::nfc(attachment.filename).value_or(attachment.filename));
    std::string type = "application/octet-stream";
    if (isMediaType(attachment.mimeType)) {
        type = Ascii::lowercased(attachment.mimeType);
    }
    // Readers take RFC 2047 words inside a quoted parameter as literal text, so a name that needs
    // encoding gets the RFC 2231 form that filename* has too.
    const std::string nameParameter
        = needsEncoding(name) ? extendedParameter("name", name) : "name=\"" + escapedQuoted(name) + "\"";
    std::vector<std::string> headers{
        "Content-Type: " + type + "; " + nameParameter,
        std::string("Content-Disposition: ") + (inlineDisposition ? "inline" : "attachment") + "; "
            + dispositionFilename(name),
        "Content-Transfer-Encoding: base64",
    };
    if (inlineDisposition && attachment.contentId) {
        // The id may come from a forwarded message: a line break in it must not start a header.
        if (const auto ids = messageIds("<" + *attachment.contentId + ">"); !ids.empty()) {
            headers.push_back("Content-ID: " + ids.front());
        }
    }
    const Bytes bytes = attachment.load();
    return part(headers, asStringView(bytes));
}

std::string dispositionFilename(std::string_view name)
{
    if (!needsEncoding(name)) {
        return "filename=\"" + escapedQuoted(name) + "\"";
    }
    return extendedParameter("filename", name);
}

std::string encodeHeaderValue(std::string_view value)
{
    if (!needsEncoding(value)) {
        return std::string(value);
    }
    return encodedWords(value);
}

std::string formatAddress(const EmailAddress& address)
{
    const std::string bare = sendableAddress(address.address);
    // Line breaks and NUL in a name are taken out, not encoded: strict readers refuse a header
    // whose decoded name holds them, and they never belong in one.
    std::string cleanName;
    if (address.name) {
        cleanName.reserve(address.name->size());
        for (const char c : *address.name) {
            if (c != '\r' && c != '\n' && c != '\0') {
                cleanName += c;
            }
        }
    }
    const std::string_view name = TextScan::trimmed(cleanName, false);
    if (name.empty()) {
        return bare;
    }
    // A name too long for one header line is encoded, since encoded words fold.
    constexpr std::size_t longestPlainName = 900;
    if (needsEncoding(name) || name.size() > longestPlainName) {
        return encodedWords(name) + " <" + bare + ">";
    }
    if (name.find_first_of("()<>[]:;@\\,.\"") != std::string_view::npos) {
        return "\"" + escapedQuoted(name) + "\" <" + bare + ">";
    }
    return std::string(name) + " <" + bare + ">";
}

std::string rfc2822Date(std::chrono::system_clock::time_point date)
{
    static constexpr std::array<const char*, 7> days{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> months{
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(date));
    std::tm local{};
    ::localtime_r(&seconds, &local);
    const long offsetMinutes = local.tm_gmtoff / 60;
    const long absoluteOffset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", days[local.tm_wday], local.tm_mday,
        months[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
        offsetMinutes < 0 ? '-' : '+', absoluteOffset / 60, absoluteOffset % 60);
    return text;
}

std::string OutgoingMessage::rfc822(bool includeBcc) const
{
    std::vector<std::string> lines;
    lines.push_back("From: " + formatAddress(from));
    if (!to.empty()) {
        lines.push_back(foldedHeader("To", formattedAddresses(to), ", "));
    }
    if (!cc.empty()) {
        lines.push_back(foldedHeader("Cc", formattedAddresses(cc), ", "));
    }
    if (includeBcc && !bcc.empty()) {
        lines.push_back(foldedHeader("Bcc", formattedAddresses(bcc), ", "));
    } else {
        // Unwritten, they still go into the envelope: the same addresses fail the same way.
        for (const EmailAddress& recipient : bcc) {
            sendableAddress(recipient.address);
        }
    }
    // A plain subject is written as it is, unless it would not fit on one line.
    constexpr std::string_view subjectName = "Subject: ";
    if (subjectName.size() + subject.size() > maximumLineLength) {
        lines.push_back(std::string(subjectName) + encodedWords(subject));
    } else {
        lines.push_back(std::string(subjectName) + encodeHeaderValue(subject));
    }
    lines.push_back("Date: " + rfc2822Date(date));
    if (const auto ids = messageIds(messageId); !ids.empty()) {
        lines.push_back("Message-ID: " + ids.front());
    }
    if (inReplyTo) {
        if (const std::vector<std::string> ids = messageIds(*inReplyTo); !ids.empty()) {
            lines.push_back(foldedHeader("In-Reply-To", ids, " "));
        }
    }
    if (references) {
        if (std::vector<std::string> ids = messageIds(*references); !ids.empty()) {
            lines.push_back(foldedHeader("References", keptReferences(std::move(ids)), " "));
        }
    }
    lines.emplace_back("MIME-Version: 1.0");

    const std::string body = bodyPart();
    std::string message;
    std::size_t headerSize = 0;
    for (const std::string& line : lines) {
        headerSize += line.size() + crlf.size();
    }
    message.reserve(headerSize + body.size());
    for (const std::string& line : lines) {
        message += line;
        message += crlf;
    }
    message += body;
    return message;
}

std::string OutgoingMessage::bodyPart() const
{
    const auto isReferenced = [this](const OutgoingAttachment& attachment) {
        return htmlBody && attachment.contentId && htmlBody->find("cid:" + *attachment.contentId) != std::string::npos;
    };
    std::string content = textPart(body, "plain");
    if (htmlBody) {
        std::string alternative = multipart("alternative", {std::move(content), textPart(*htmlBody, "html")});
        std::vector<std::string> related;
        for (const OutgoingAttachment& attachment : attachments) {
            if (isReferenced(attachment)) {
                related.push_back(attachmentPart(attachment, true));
            }
        }
        if (related.empty()) {
            content = std::move(alternative);
        } else {
            related.insert(related.begin(), std::move(alternative));
            content = multipart("related", related);
        }
    }
    std::vector<std::string> mixed;
    for (const OutgoingAttachment& attachment : attachments) {
        if (!isReferenced(attachment)) {
            mixed.push_back(attachmentPart(attachment, false));
        }
    }
    if (mixed.empty()) {
        return content;
    }
    mixed.insert(mixed.begin(), std::move(content));
    return multipart("mixed", mixed);
}

}  // namespace corvane::MIME

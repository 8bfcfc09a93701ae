#include "Providers/IMAP/MIMEStructure.h"

#include "Platform/Ascii.h"
#include "Platform/CancellationError.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane::MIMEStructure {

namespace {

// No sender writes Content-Type fields this long or this many in one header block.
constexpr std::size_t maximumContentTypeBytes = 16 * 1024;
constexpr std::size_t maximumContentTypeFields = 16;
constexpr std::size_t linesBetweenStopChecks = 4096;

bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t';
}

// Lines are split at LF, as the parser splits them; a CR before it belongs to the line break.
std::string_view withoutCR(std::string_view line)
{
    return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

bool isBlank(std::string_view text)
{
    for (const char c : text) {
        if (!isWhiteSpace(c)) {
            return false;
        }
    }
    return true;
}

bool containsIgnoringCase(std::string_view text, std::string_view word)
{
    return Ascii::lowercased(text).find(word) != std::string::npos;
}

// RFC 2045 token characters.
bool isTokenChar(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte < 0x7f && std::string_view("()<>@,;:\\\"/[]?=").find(c) == std::string_view::npos;
}

// Skips white space and comments (nested, with quoted pairs); false when a comment stays open.
bool skipSpaceAndComments(std::string_view text, std::size_t& position)
{
    while (position < text.size()) {
        if (isWhiteSpace(text[position])) {
            ++position;
            continue;
        }
        if (text[position] != '(') {
            return true;
        }
        int depth = 0;
        for (; position < text.size(); ++position) {
            const char c = text[position];
            if (c == '\\') {
                ++position;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                ++position;
                break;
            }
        }
        if (depth != 0) {
            return false;
        }
    }
    return true;
}

std::optional<std::string_view> token(std::string_view text, std::size_t& position)
{
    const std::size_t start = position;
    while (position < text.size() && isTokenChar(text[position])) {
        ++position;
    }
    if (position == start) {
        return std::nullopt;
    }
    return text.substr(start, position - start);
}

// The content of the quoted string at `position`; nothing when it does not close.
std::optional<std::string_view> quotedString(std::string_view text, std::size_t& position, bool& escaped)
{
    std::size_t end = position + 1;
    while (end < text.size() && text[end] != '"') {
        if (text[end] == '\\') {
            escaped = true;
            ++end;
        }
        ++end;
    }
    if (end >= text.size()) {
        return std::nullopt;
    }
    const std::string_view content = text.substr(position + 1, end - position - 1);
    position = end + 1;
    return content;
}

// An entity as the parser reads its Content-Type: a leaf (also when there is none, or it does
// not parse), a multipart with its boundary, or an attached message.
struct ContentType {
    enum class Kind { single, multipart, message, unclear };
    Kind kind = Kind::single;
    std::string boundary;
    bool digest = false;
};

ContentType readContentType(std::string_view value)
{
    using Kind = ContentType::Kind;
    std::size_t position = 0;
    if (!skipSpaceAndComments(value, position)) {
        return {};
    }
    const auto type = token(value, position);
    const bool multipart = type && Ascii::equalsIgnoringCase(*type, "multipart");
    if (!multipart && !(type && Ascii::equalsIgnoringCase(*type, "message"))) {
        return {};
    }
    // A composite type: wherever the parser might read the rest another way, the entity is unclear.
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && !isWhiteSpace(c)) || byte >= 0x7f) {
            return {Kind::unclear};
        }
    }
    if (!skipSpaceAndComments(value, position)) {
        return {Kind::unclear};
    }
    if (position >= value.size() || value[position] != '/') {
        return {};
    }
    ++position;
    if (!skipSpaceAndComments(value, position)) {
        return {Kind::unclear};
    }
    const auto subtype = token(value, position);
    if (!subtype) {
        return {};
    }
    if (!multipart) {
        return {Ascii::equalsIgnoringCase(*subtype, "rfc822") ? Kind::message : Kind::single};
    }

    ContentType result{Kind::single};
    result.digest = Ascii::equalsIgnoringCase(*subtype, "digest");
    std::optional<std::string_view> boundary;
    // Parameters are read until the first that does not parse, as the parser reads them.
    while (true) {
        if (!skipSpaceAndComments(value, position)) {
            return {Kind::unclear};
        }
        if (position >= value.size() || value[position] != ';') {
            break;
        }
        ++position;
        if (!skipSpaceAndComments(value, position)) {
            return {Kind::unclear};
        }
        const auto name = token(value, position);
        if (!name || !skipSpaceAndComments(value, position) || position >= value.size() || value[position] != '=') {
            break;
        }
        ++position;
        if (!skipSpaceAndComments(value, position)) {
            return {Kind::unclear};
        }
        bool escaped = false;
        const auto parameter
            = position < value.size() && value[position] == '"' ? quotedString(value, position, escaped) : token(value, position);
        if (!parameter) {
            break;
        }
        // A boundary in RFC 2231 pieces, or one with quoted pairs, might be joined or unescaped
        // differently from here.
        if (Ascii::startsWithIgnoringCase(*name, "boundary*")) {
            return {Kind::unclear};
        }
        if (!boundary && Ascii::equalsIgnoringCase(*name, "boundary")) {
            if (escaped || parameter->empty()) {
                return {Kind::unclear};
            }
            boundary = parameter;
        }
    }
    if (!boundary) {
        // Without a boundary the parser keeps the body whole; a boundary it might have found in
        // what was not read here makes the entity unclear.
        return {containsIgnoringCase(value.substr(position), "boundary") ? Kind::unclear : Kind::single};
    }
    result.kind = Kind::multipart;
    result.boundary = std::string(*boundary);
    return result;
}

// The name of the header field that starts this line, as the parser reads names: characters
// above space other than the colon, then white space or comments, then the colon. Nothing when
// the line starts no field. `valueStart` is set after the colon.
std::optional<std::string_view> fieldName(std::string_view line, std::size_t& valueStart)
{
    std::size_t end = 0;
    while (end < line.size() && static_cast<unsigned char>(line[end]) > 0x20 && line[end] != ':') {
        ++end;
    }
    if (end == 0) {
        return std::nullopt;
    }
    std::size_t position = end;
    if (!skipSpaceAndComments(line, position) || position >= line.size() || line[position] != ':') {
        return std::nullopt;
    }
    valueStart = position + 1;
    return line.substr(0, end);
}

class Scanner {
public:
    Scanner(const Limits& limits, std::stop_token stop)
        : limits_(limits)
        , stop_(std::move(stop))
    {
    }

    Verdict run(std::string_view message)
    {
        beginHeaders(false);
        std::size_t start = 0;
        for (std::size_t lines = 1; !verdict_; ++lines) {
            if (lines % linesBetweenStopChecks == 0 && stop_.stop_requested()) {
                throw CancellationError();
            }
            const std::size_t end = std::min(message.find('\n', start), message.size());
            read(message.substr(start, end - start));
            start = end + 1;
            if (start >= message.size()) {
                break;
            }
        }
        if (!verdict_ && mode_ == Mode::headers) {
            endHeaders();
        }
        return verdict_.value_or(Verdict::acceptable);
    }

private:
    struct Level {
        // Else an attached message, which ends with the part that holds it.
        bool multipart = false;
        std::string dashBoundary;
        bool awaitingFirstPart = true;
        bool digest = false;
    };

    enum class Mode { skippingBlankLines, headers, body };

    void read(std::string_view line)
    {
        std::string_view rest;
        if (const auto level = delimiterLevel(line, 0, rest)) {
            startPart(*level, rest);
            return;
        }
        readInMode(line);
    }

    // The level whose delimiter this line is, from the outermost level on: the parser splits the
    // outer multipart first, so an inner one never sees the outer's delimiters.
    std::optional<std::size_t> delimiterLevel(std::string_view line, std::size_t from, std::string_view& rest) const
    {
        for (std::size_t index = from; index < levels_.size(); ++index) {
            const Level& level = levels_[index];
            if (!level.multipart) {
                continue;
            }
            if (level.awaitingFirstPart) {
                // The first delimiter is found by its prefix alone, at the start of a line or
                // after a lone CR; only the innermost level can be waiting for it.
                for (std::size_t position = 0; position < line.size();) {
                    if (line.substr(position).starts_with(level.dashBoundary)) {
                        rest = line.substr(position + level.dashBoundary.size());
                        return index;
                    }
                    position = line.find('\r', position);
                    position = position == std::string_view::npos ? line.size() : position + 1;
                }
            } else if (line.starts_with(level.dashBoundary)
                && isBlank(withoutCR(line.substr(level.dashBoundary.size())))) {
                // Later delimiters have nothing but white space after the boundary. A close
                // delimiter ends the parts only when no delimiter follows, so it ends nothing here.
                rest = {};
                return index;
            }
        }
        return std::nullopt;
    }

    void startPart(std::size_t index, std::string_view rest)
    {
        const bool first = levels_[index].awaitingFirstPart;
        levels_.resize(index + 1);
        levels_[index].awaitingFirstPart = false;
        beginHeaders(levels_[index].digest);
        if (first) {
            // Before its first part the parser skips blank lines, and it reads that part's header
            // from right after the boundary.
            if (isBlank(withoutCR(rest))) {
                mode_ = Mode::skippingBlankLines;
            } else {
                readInMode(rest);
            }
        }
    }

    void readInMode(std::string_view line)
    {
        while (!verdict_) {
            switch (mode_) {
            case Mode::skippingBlankLines:
                if (isBlank(withoutCR(line))) {
                    return;
                }
                mode_ = Mode::headers;
                break;
            case Mode::headers: {
                const std::size_t before = levels_.size();
                if (readHeaderLine(line)) {
                    return;
                }
                // The block ended at a line that is not blank: it is the first of the body,
                // where a multipart just opened may have its first delimiter.
                std::string_view rest;
                if (const auto level = delimiterLevel(line, before, rest)) {
                    startPart(*level, rest);
                    return;
                }
                break;
            }
            case Mode::body:
                return;
            }
        }
    }

    void beginHeaders(bool inDigest)
    {
        mode_ = Mode::headers;
        headersInDigest_ = inDigest;
        fieldsSeen_ = false;
        inContentType_ = false;
        contentTypes_.clear();
    }

    // False when the header block ended before this line, which then belongs to the body.
    bool readHeaderLine(std::string_view line)
    {
        const std::string_view content = withoutCR(line);
        if (content.empty()) {
            endHeaders();
            return true;
        }
        if (isWhiteSpace(content.front())) {
            if (!fieldsSeen_) {
                endHeaders();
                return false;
            }
            if (inContentType_) {
                if (contentTypes_.back().size() + content.size() > maximumContentTypeBytes) {
                    verdict_ = Verdict::unclear;
                } else {
                    contentTypes_.back() += content;
                }
            }
            return true;
        }
        std::size_t valueStart = 0;
        const auto name = fieldName(content, valueStart);
        if (!name) {
            endHeaders();
            return false;
        }
        fieldsSeen_ = true;
        inContentType_ = Ascii::equalsIgnoringCase(*name, "Content-Type");
        if (inContentType_) {
            if (contentTypes_.size() == maximumContentTypeFields
                || content.size() - valueStart > maximumContentTypeBytes) {
                verdict_ = Verdict::unclear;
            } else {
                contentTypes_.emplace_back(content.substr(valueStart));
            }
        }
        return true;
    }

    // The parser takes the first Content-Type it can read; when the fields differ and one of them
    // could be composite, which one that is stays unclear.
    ContentType contentType() const
    {
        if (contentTypes_.empty()) {
            return {};
        }
        for (const std::string& other : contentTypes_) {
            if (other != contentTypes_.front()) {
                for (const std::string& field : contentTypes_) {
                    if (containsIgnoringCase(field, "multipart") || containsIgnoringCase(field, "message")) {
                        return {ContentType::Kind::unclear};
                    }
                }
                break;
            }
        }
        return readContentType(contentTypes_.front());
    }

    void endHeaders()
    {
        if (++parts_ > limits_.maximumParts) {
            verdict_ = Verdict::tooManyParts;
            return;
        }
        const ContentType type = contentType();
        const bool inDigest = headersInDigest_;
        switch (type.kind) {
        case ContentType::Kind::unclear:
            verdict_ = Verdict::unclear;
            return;
        case ContentType::Kind::multipart:
            levels_.push_back(Level{
                .multipart = true, .dashBoundary = "--" + type.boundary, .awaitingFirstPart = true, .digest = type.digest});
            mode_ = Mode::body;
            break;
        case ContentType::Kind::message:
            levels_.push_back(Level{});
            beginHeaders(false);
            break;
        case ContentType::Kind::single:
            // A part of a digest counts as an attached message whatever it says: the parser takes
            // one that has no type it can read for a message.
            if (inDigest) {
                levels_.push_back(Level{});
                beginHeaders(false);
            } else {
                mode_ = Mode::body;
            }
            break;
        }
        if (levels_.size() > limits_.maximumDepth) {
            verdict_ = Verdict::tooDeep;
        }
    }

    const Limits limits_;
    const std::stop_token stop_;
    std::vector<Level> levels_;
    Mode mode_ = Mode::headers;
    bool headersInDigest_ = false;
    bool fieldsSeen_ = false;
    bool inContentType_ = false;
    std::vector<std::string> contentTypes_;
    std::size_t parts_ = 0;
    std::optional<Verdict> verdict_;
};

}  // namespace

Verdict check(std::string_view message, const Limits& limits, std::stop_token stop)
{
    return Scanner(limits, std::move(stop)).run(message);
}

}  // namespace corvane::MIMEStructure

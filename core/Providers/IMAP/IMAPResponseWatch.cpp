/*
 * Follows the server's byte stream one character at a time, enforcing the limits and noting how
 * commands ended. accept drives a small state machine that tells line text, quoted strings and
 * literals apart, and hands each finished line to endLine, which reads its tag, status and
 * response code. The state lives in the object between calls, so a chunk may end anywhere, even
 * inside a literal's announced count. beginCommand has to run before each command, or the byte
 * count and the last status carry over from the previous one.
 */
#include "Providers/IMAP/IMAPResponseWatch.h"

#include "Platform/Ascii.h"

#include <algorithm>

namespace corvane {

namespace {

// Longer lines are still counted in full, but only this much of them is stored.
constexpr std::size_t keptLineStart = 256;

using Ascii::uppercased;

// Takes the token off the front of `text`, so repeated calls walk along the line. Returns an empty
// token once only spaces are left.
std::string_view nextToken(std::string_view& text)
{
    const auto start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        text = {};
        return {};
    }
    text.remove_prefix(start);
    const auto end = std::min(text.find(' '), text.size());
    const std::string_view token = text.substr(0, end);
    text.remove_prefix(end);
    return token;
}

}  // namespace

// The chunk is counted before it is scanned, so one that passes the response limit is refused
// whole, without updating the status.
bool IMAPResponseWatch::accept(std::string_view bytes)
{
    if (broken_) {
        return false;
    }
    bytesSinceCommand_ += bytes.size();
    if (bytesSinceCommand_ > limits_.maximumResponse) {
        broken_ = true;
        return false;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (state_ == State::literal) {
            const std::uint64_t skipped = std::min<std::uint64_t>(literalRemaining_, bytes.size() - i);
            literalRemaining_ -= skipped;
            // The loop's own increment adds the last step. With 10 bytes remaining and 4 in this
            // chunk, 6 are left for the next call. `skipped` is at least 1 here, because this
            // state is not entered for an empty literal.
            i += skipped - 1;
            if (literalRemaining_ == 0) {
                state_ = State::line;
            }
            continue;
        }
        const char c = bytes[i];
        if (++lineBytes_ > limits_.maximumLine) {
            broken_ = true;
            return false;
        }
        if (lineStart_.size() < keptLineStart) {
            lineStart_ += c;
        }
        switch (state_) {
        case State::line:
            if (c == '"') {
                state_ = State::quoted;
            } else if (c == '(') {
                if (++nesting_ > limits_.maximumNesting) {
                    broken_ = true;
                    return false;
                }
            } else if (c == ')') {
                // Stops at zero, as a stray ")" in free text would otherwise wrap the unsigned
                // count.
                nesting_ -= nesting_ > 0 ? 1 : 0;
            } else if (c == '{') {
                state_ = State::literalCount;
                literalCount_ = 0;
            } else if (c == '\n') {
                endLine();
            }
            break;
        case State::quoted:
            if (c == '\\') {
                state_ = State::quotedEscape;
            } else if (c == '"') {
                state_ = State::line;
            } else if (c == '\n') {
                // A quoted string cannot span lines; the line ends all the same.
                endLine();
            }
            break;
        case State::quotedEscape:
            state_ = c == '\n' ? (endLine(), State::line) : State::quoted;
            break;
        case State::literalCount:
            if (c >= '0' && c <= '9') {
                literalCount_ = literalCount_ * 10 + static_cast<std::uint64_t>(c - '0');
                // Checked after each digit, so a long run of digits is refused soon after it
                // passes the limit, well before the default limit could let the count overflow.
                if (literalCount_ > limits_.maximumLiteral) {
                    broken_ = true;
                    return false;
                }
            } else if (c == '}') {
                state_ = State::literalCR;
            } else {
                state_ = c == '\n' ? (endLine(), State::line) : State::line;
            }
            break;
        case State::literalCR:
            state_ = c == '\r' ? State::literalLF : (c == '\n' ? (endLine(), State::line) : State::line);
            break;
        case State::literalLF:
            if (c == '\n') {
                // This CRLF belongs to the literal's announcement and does not end the response,
                // so endLine is not called and the open lists stay counted.
                literalRemaining_ = literalCount_;
                state_ = literalRemaining_ > 0 ? State::literal : State::line;
            } else {
                state_ = State::line;
            }
            break;
        case State::literal:
            break;
        }
    }
    return true;
}

// A broken limit and a BYE are not forgotten, as they concern the whole connection. The parsing
// state is kept as well.
void IMAPResponseWatch::beginCommand()
{
    status_ = Status::none;
    responseCode_.reset();
    bytesSinceCommand_ = 0;
}

void IMAPResponseWatch::endLine()
{
    std::string_view rest(lineStart_);
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) {
        rest.remove_suffix(1);
    }
    const std::string_view tag = nextToken(rest);
    const std::string status = uppercased(nextToken(rest));
    // Untagged lines change only the BYE mark, and "+" lines nothing, so "* OK" does not pass for
    // a command's result.
    if (tag == "*") {
        if (status == "BYE") {
            sawBye_ = true;
        }
    } else if (!tag.empty() && tag != "+") {
        if (status == "OK" || status == "NO" || status == "BAD") {
            status_ = status == "OK" ? Status::ok : (status == "NO" ? Status::no : Status::bad);
            responseCode_.reset();
            const auto start = rest.find_first_not_of(' ');
            if (start != std::string_view::npos && rest[start] == '[') {
                const std::string_view code = rest.substr(start + 1);
                // The code ends at its first space or bracket: "a1 OK [CAPABILITY IMAP4rev1]"
                // gives "CAPABILITY".
                const auto end = code.find_first_of(" ]");
                responseCode_ = uppercased(code.substr(0, end));
            }
        }
    }
    // Cleared last, because the views above borrow from it.
    lineStart_.clear();
    lineBytes_ = 0;
    nesting_ = 0;
}

}  // namespace corvane

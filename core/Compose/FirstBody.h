#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The body a new draft starts with, as runs of text of which the compose window styles two
// kinds: the signature block and the quoted parent. In order: two blank lines for typing, the
// signature block with a line after it (when the signature is not blank), and for replies and
// forwards a separating line and the quote.
struct FirstBody {
    enum class Mark { none, signature, quote };

    struct Run {
        std::string text;
        Mark mark = Mark::none;

        friend bool operator==(const Run&, const Run&) = default;
    };

    std::vector<Run> runs;

    // Nothing quoted: the quote header is absent.
    static FirstBody make(std::string_view signature, const std::string* quoteHeader, std::string_view quotedText);
    // "-- \n" and the signature trimmed of white space and line ends; empty for a blank one.
    static std::string signatureBlock(std::string_view signature);
    // The header as it is, a blank line, and the text trimmed of white space and line ends.
    static std::string quote(std::string_view header, std::string_view text);

    // The plain characters of all runs.
    std::string text() const;

    friend bool operator==(const FirstBody&, const FirstBody&) = default;
};

}  // namespace corvane

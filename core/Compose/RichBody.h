#pragma once

#include "Compose/FirstBody.h"
#include "CoreModel/Bytes.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

// The body a compose window edits: paragraphs of runs with their formatting and the program's
// own marks (quoted text, the signature block, inline images). Paragraph breaks are not stored as
// characters: a run never holds a line feed, a carriage return or U+2029, while a line separator
// U+2028 stays inside its paragraph. An empty paragraph holds one run without text, which carries
// the marks of its line break.
struct RichBody {
    // A picture in the body with its own bytes, so that it survives in the stored body even when
    // its file is gone. `key` names the draft's inline image it shows; none for pasted image data
    // not yet stored as one.
    struct Image {
        std::optional<std::string> key;
        // Empty when the picture came without a name.
        std::string filename;
        Bytes bytes;

        friend bool operator==(const Image&, const Image&) = default;
    };

    struct Run {
        // UTF-8; an image run's text is its one object replacement character U+FFFC.
        std::string text;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool strikethrough = false;
        std::optional<std::string> link;
        bool quote = false;
        bool signature = false;
        std::optional<Image> image;

        // Everything but the text.
        bool sameFormat(const Run& other) const;
        friend bool operator==(const Run&, const Run&) = default;
    };

    struct Paragraph {
        std::vector<Run> runs;
        // A bulleted list item; its text begins with the marker "\t•\t".
        bool listItem = false;

        // What its first run says: quoted, signature.
        bool quoted() const { return !runs.empty() && runs.front().quote; }
        bool signature() const { return !runs.empty() && runs.front().signature; }
        friend bool operator==(const Paragraph&, const Paragraph&) = default;
    };

    std::vector<Paragraph> paragraphs;

    static constexpr std::string_view listMarker = "\t\u2022\t";
    static constexpr std::string_view imageCharacter = "\uFFFC";

    // Plain text, as typed: the body's own text rebuilt with it.
    static RichBody fromText(std::string_view text);
    // A new draft's first body with its signature and quote marks.
    static RichBody fromFirstBody(const FirstBody& body);

    // The text of the paragraphs, each followed by a line feed.
    std::string text() const;
    // The user's own words: every run that is neither quoted nor signature, with the line feeds
    // of the paragraphs that end in such a run.
    std::string ownText() const;
    bool empty() const { return paragraphs.empty(); }

    friend bool operator==(const RichBody&, const RichBody&) = default;
};

// Builds a body from pieces of text, splitting them into paragraphs at line feeds, carriage
// returns, CR LF and U+2029. A text ending in a break opens no empty paragraph after it: "abc\n"
// is one paragraph.
class RichBodyBuilder {
public:
    void append(std::string_view text, const RichBody::Run& style);
    // One image run in the open paragraph.
    void appendImage(RichBody::Image image, const RichBody::Run& style);
    // Starts a paragraph for the next piece; `listItem` marks it.
    void breakParagraph(const RichBody::Run& style);
    void setListItem(bool listItem);

    RichBody take() { return std::move(body_); }

private:
    RichBody::Paragraph& open();
    void addRun(RichBody::Run run);

    RichBody body_;
    bool open_ = false;
};

}  // namespace corvane

/*
 * Splits text into paragraphs of formatted runs and joins them back into plain text. The factories
 * feed their pieces to a RichBodyBuilder, whose append cuts at each break. Runs and breaks reach
 * the current paragraph through open, which starts a new one only when something needs it.
 */
#include "Compose/RichBody.h"

namespace corvane {

namespace {

// The length of the paragraph break at `at` (CR LF counts as one), 0 when there is none.
std::size_t breakLength(std::string_view text, std::size_t at)
{
    if (text[at] == '\r') {
        return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    }
    if (text[at] == '\n') {
        return 1;
    }
    // U+2029 is three bytes in UTF-8; substr stops at the end of the text, so a cut-off sequence
    // does not match.
    return text.substr(at, 3) == "\u2029" ? 3 : 0;
}

}  // namespace

bool RichBody::Run::sameFormat(const Run& other) const
{
    // A new format field must be compared here too, or addRun would join runs that differ in it.
    return bold == other.bold && italic == other.italic && underline == other.underline
        && strikethrough == other.strikethrough && link == other.link && quote == other.quote
        && signature == other.signature && image == other.image;
}

RichBody RichBody::fromText(std::string_view text)
{
    RichBodyBuilder builder;
    builder.append(text, {});
    return builder.take();
}

RichBody RichBody::fromFirstBody(const FirstBody& body)
{
    RichBodyBuilder builder;
    for (const auto& run : body.runs) {
        Run style;
        style.quote = run.mark == FirstBody::Mark::quote;
        style.signature = run.mark == FirstBody::Mark::signature;
        builder.append(run.text, style);
    }
    return builder.take();
}

std::string RichBody::text() const
{
    std::string result;
    for (const auto& paragraph : paragraphs) {
        for (const auto& run : paragraph.runs) {
            result += run.text;
        }
        // "abc" and "abc\n" both make one paragraph, so both come back as "abc\n".
        result += '\n';
    }
    return result;
}

std::string RichBody::ownText() const
{
    std::string result;
    for (const auto& paragraph : paragraphs) {
        for (const auto& run : paragraph.runs) {
            if (!run.quote && !run.signature) {
                result += run.text;
            }
        }
        // The last run decides: a paragraph with own words followed by a quote gives the words but
        // no line feed.
        if (!paragraph.runs.empty() && !paragraph.runs.back().quote && !paragraph.runs.back().signature) {
            result += '\n';
        }
    }
    return result;
}

void RichBodyBuilder::append(std::string_view text, const RichBody::Run& style)
{
    std::size_t start = 0;
    // `start` is the first byte not yet added. For "ab\r\ncd" the run "ab" is added, the break
    // moves both positions to 4, and "cd" is added after the loop.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = breakLength(text, at);
        if (length == 0) {
            ++at;
            continue;
        }
        if (at > start) {
            RichBody::Run run = style;
            run.text = std::string(text.substr(start, at - start));
            addRun(std::move(run));
        }
        breakParagraph(style);
        at += length;
        start = at;
    }
    if (start < text.size()) {
        RichBody::Run run = style;
        run.text = std::string(text.substr(start));
        addRun(std::move(run));
    }
}

void RichBodyBuilder::appendImage(RichBody::Image image, const RichBody::Run& style)
{
    RichBody::Run run = style;
    run.text = std::string(RichBody::imageCharacter);
    run.image = std::move(image);
    addRun(std::move(run));
}

void RichBodyBuilder::breakParagraph(const RichBody::Run& style)
{
    auto& paragraph = open();
    // Two breaks in a row arrive here with an empty paragraph, and this run keeps the line's quote
    // or signature mark.
    if (paragraph.runs.empty()) {
        RichBody::Run marks = style;
        marks.text.clear();
        marks.image.reset();
        paragraph.runs.push_back(std::move(marks));
    }
    // The next paragraph is not created until open is called again, so a final break adds none.
    open_ = false;
}

void RichBodyBuilder::setListItem(bool listItem)
{
    open().listItem = listItem;
}

RichBody::Paragraph& RichBodyBuilder::open()
{
    if (!open_) {
        body_.paragraphs.emplace_back();
        open_ = true;
    }
    // The reference holds only until another paragraph is added, since the vector may then move
    // its contents.
    return body_.paragraphs.back();
}

void RichBodyBuilder::addRun(RichBody::Run run)
{
    auto& runs = open().runs;
    // Two equal pictures also have the same format, and joining them would leave two image
    // characters in a run with one image.
    if (!runs.empty() && !run.image && !runs.back().image && runs.back().sameFormat(run)) {
        runs.back().text += run.text;
    } else {
        runs.push_back(std::move(run));
    }
}

}  // namespace corvane

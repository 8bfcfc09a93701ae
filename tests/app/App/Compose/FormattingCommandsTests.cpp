/*
 * Runs the compose editor's formatting commands on small documents written in a shorthand and
 * compares the result in a second shorthand. Fixture turns the input notation into a document and
 * a cursor, a command works through that cursor, and marked() renders document.body() as a string
 * to compare. Building a fixture ends by clearing the undo history, so an undo in a test reaches
 * the command and not the typing before it. The later tests call commands twice on one cursor,
 * type after a command at a caret, or strip a body that was put together by hand.
 */
#include "App/Compose/ComposeDocument.h"
#include "App/Compose/FormattingCommands.h"

#include <QTextCursor>

#include <functional>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace FormattingCommands;

// The body as text with its formatting spelled out: *bold*, /italic/, _underline_, ~strike~,
// [text](link), "L:" before a list item and "|" between paragraphs.
std::string marked(const RichBody& body)
{
    std::string out;
    for (std::size_t i = 0; i < body.paragraphs.size(); ++i) {
        const auto& paragraph = body.paragraphs[i];
        out += i ? "|" : "";
        out += paragraph.listItem ? "L:" : "";
        for (const auto& run : paragraph.runs) {
            std::string text = run.text;
            // The marks nest in this fixed order, bold innermost and the link outermost, so a bold
            // and underlined "c" has one spelling, "_*c*_". Expected strings depend on the order
            // of these lines.
            text = run.bold ? "*" + text + "*" : text;
            text = run.italic ? "/" + text + "/" : text;
            text = run.underline ? "_" + text + "_" : text;
            text = run.strikethrough ? "~" + text + "~" : text;
            text = run.link ? "[" + text + "](" + *run.link + ")" : text;
            out += text;
        }
    }
    return out;
}

// A document made of `text` in which the characters between `{` and `}` are the selection
// (a lone `{` is a caret) and those between `*` are bold.
struct Fixture {
    ComposeDocument document;
    // Declared after the document because it is initialised with its address; it is also destroyed
    // before it.
    QTextCursor cursor{&document};

    explicit Fixture(const std::string& text)
    {
        QTextCursor writer(&document);
        QTextCharFormat format;
        int start = -1;
        int end = -1;
        for (const QChar c : QString::fromStdString(text)) {
            if (c == u'{') {
                // Markers are not inserted, so positions count only real characters: "Hej {du}
                // där" gives start 4 and end 6.
                start = writer.position();
            } else if (c == u'}') {
                end = writer.position();
            } else if (c == u'*') {
                format.setFontWeight(format.fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
            } else if (c == u'\n') {
                // The character format goes along with the new block, so bold opened before a line
                // break carries on after it.
                writer.insertBlock(QTextBlockFormat(), format);
            } else {
                writer.insertText(QString(c), format);
            }
        }
        // Without this, undo() in a test could take back the typing above instead of the command.
        document.clearUndoRedoStacks();
        if (start >= 0) {
            // The first call moves anchor and position together, the second only the position.
            // With a lone `{` both end up at start, which is a caret.
            cursor.setPosition(start);
            cursor.setPosition(end >= 0 ? end : start, QTextCursor::KeepAnchor);
        }
    }
};

TEST(FormattingCommands, ChangeTheSelectionAndUndoRestoresIt)
{
    struct Case {
        std::string name;
        std::string text;
        std::function<bool(QTextCursor&)> command;
        std::string after;
        bool edited;
    };
    const auto bold = [](QTextCursor& c) { return toggleTrait(c, Trait::bold); };
    const auto italic = [](QTextCursor& c) { return toggleTrait(c, Trait::italic); };
    const auto underline = [](QTextCursor& c) { return toggleLine(c, Line::underline); };
    const auto strike = [](QTextCursor& c) { return toggleLine(c, Line::strikethrough); };
    // The returned lambda copies the text, since it is run long after this call has ended. Both a
    // refused link and a missing selection count as false here.
    const auto link = [](const QString& text) {
        return [text](QTextCursor& c) { return setLink(c, text) == LinkResult::changed; };
    };
    const auto list = [](QTextCursor& c) { return toggleList(c); };
    // A selection that is partly bold becomes bold throughout; only one that is wholly bold loses
    // it. `edited` is what the command must return, so bold at a caret is false although it does
    // change the typing format. List markers are real characters of the body, hence the "\t•\t"
    // after "L:".
    const std::vector<Case> cases{
        {"bold a word", "Hej {du} där", bold, "Hej *du* där", true},
        {"half bold becomes bold", "{ab*cd*}", bold, "*abcd*", true},
        {"all bold loses bold", "x{*abcd*}", bold, "xabcd", true},
        {"italic across paragraphs", "a{b\nc}d", italic, "a/b/|/c/d", true},
        {"caret changes no text", "ab{cd", bold, "abcd", false},
        {"underline", "{ab}c", underline, "_ab_c", true},
        {"strikethrough", "a{bc}", strike, "a~bc~", true},
        {"a host name links by https", "Se {sidan}", link("example.se"), "Se [sidan](https://example.se)", true},
        {"an address links by mailto", "{Åsa}", link(" asa@example.se "), "[Åsa](mailto:asa@example.se)", true},
        {"another scheme is refused", "{x}", link("ftp://example.se"), "x", false},
        {"no link without a selection", "a{b", link("example.se"), "ab", false},
        {"list over three paragraphs", "{a\nb\nc}", list, "L:\t•\ta|L:\t•\tb|L:\t•\tc", true},
        {"list on an empty body", "{", list, "L:\t•\t", true},
        {"list of the caret's paragraph", "a\nb{c\nd", list, "a|L:\t•\tbc|d", true},
    };
    for (const auto& c : cases) {
        Fixture fixture(c.text);
        // Taken from the document and not from the row's text, because the two notations differ:
        // "{a\nb}" is read back as "a|b".
        const std::string before = marked(fixture.document.body());
        EXPECT_EQ(c.command(fixture.cursor), c.edited) << c.name;
        EXPECT_EQ(marked(fixture.document.body()), c.after) << c.name;
        // One undo has to take back the whole command, even where it changed three paragraphs.
        fixture.document.undo();
        EXPECT_EQ(marked(fixture.document.body()), before) << c.name << ": undo";
    }
}

TEST(FormattingCommands, SecondCallsUndoTheFirst)
{
    Fixture underlined("{ab}c");
    toggleLine(underlined.cursor, Line::underline);
    // Widens the selection from "ab" to "abc", which is now partly underlined. Bold would spread
    // over such a mix, but a line command goes by the first character and here removes the
    // underline.
    underlined.cursor.setPosition(0);
    underlined.cursor.setPosition(3, QTextCursor::KeepAnchor);
    toggleLine(underlined.cursor, Line::underline);
    EXPECT_EQ(marked(underlined.document.body()), "abc") << "the first character decides";

    // The middle paragraph already has a typed bullet with spaces round it, which must not survive
    // as text once the list is turned off again.
    Fixture listed("{a\n  • b\nc}");
    toggleList(listed.cursor);
    // The list markers have lengthened the text, so the whole document is selected anew.
    listed.cursor.setPosition(0);
    listed.cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    toggleList(listed.cursor);
    EXPECT_EQ(marked(listed.document.body()), "a|b|c") << "own bullets and spaces go with the marker";

    Fixture linked("{ab}");
    setLink(linked.cursor, "example.se");
    // Blank text removes the link, and that counts as a change.
    EXPECT_EQ(setLink(linked.cursor, "  "), LinkResult::changed);
    EXPECT_EQ(marked(linked.document.body()), "ab");
}

TEST(FormattingCommands, CaretCommandsSetTheTypingFormat)
{
    // There is no selection, so the commands can only set the cursor's own character format.
    // insertText() on the same cursor then uses it, while "ab" stays plain.
    Fixture fixture("ab{");
    toggleTrait(fixture.cursor, Trait::bold);
    toggleLine(fixture.cursor, Line::underline);
    fixture.cursor.insertText("c");
    EXPECT_EQ(marked(fixture.document.body()), "ab_*c*_");
}

TEST(FormattingCommands, PlainTextKeepsMarksListsAndText)
{
    RichBodyBuilder builder;
    RichBody::Run styled;
    styled.bold = styled.italic = styled.underline = styled.strikethrough = true;
    styled.link = "https://example.se";
    builder.append("Hej ", styled);
    RichBody::Run quote;
    quote.quote = true;
    quote.bold = true;
    // The line break ends the first paragraph, so the list setting below marks only the second.
    builder.append("citat\n", quote);
    builder.setListItem(true);
    builder.append("\t\u2022\tpunkt", {});
    ComposeDocument document;
    document.setBody(builder.take());
    stripFormatting(document);
    const RichBody body = document.body();
    EXPECT_EQ(marked(body), "Hej citat|L:\t•\tpunkt");
    // Checked on the run itself, as marked() does not show quotes. The quote mark stays while the
    // bold of the same run goes.
    EXPECT_TRUE(body.paragraphs[0].runs.back().quote);
}

}  // namespace
}  // namespace corvane

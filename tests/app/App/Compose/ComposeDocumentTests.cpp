/*
 * Checks the path from a RichBody into the editor's text document and back again. Bodies are built
 * by hand, typed through a cursor or taken from pasted HTML, and then compared paragraph by
 * paragraph or as a whole. EditorDocument wraps the same document and reports edits through a
 * callback, so the tests also fix which changes count as the user's. No event loop or store is
 * involved; each result can be read straight after the call.
 */
#include "App/Compose/ComposeDocument.h"
#include "App/Compose/EditorDocument.h"

#include <QBuffer>
#include <QImage>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Joins the runs of each paragraph and drops their formatting. An image shows up as the character
// U+FFFC, so its place in the text can be compared as well.
std::vector<std::string> paragraphTexts(const RichBody& body)
{
    std::vector<std::string> texts;
    for (const auto& paragraph : body.paragraphs) {
        std::string text;
        for (const auto& run : paragraph.runs) {
            text += run.text;
        }
        texts.push_back(text);
    }
    return texts;
}

// Gives the bytes of an encoded PNG file, not raw pixels. The buffer writes into the local array,
// so the bytes are copied out before it goes away.
Bytes png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const auto* first = reinterpret_cast<const std::byte*>(data.constData());
    return Bytes(first, first + data.size());
}

TEST(ComposeDocument, SplitsParagraphsAsTheBodyDoes)
{
    struct Case {
        std::string typed;
        std::vector<std::string> paragraphs;
    };
    // A separator ends a paragraph and the last one opens no new one: "abc\n" is one paragraph,
    // while "a\n\n" is "a" and an empty one. The pair \r\n counts once, and U+2028 is a line break
    // inside its paragraph.
    const std::vector<Case> cases{
        {"", {}},
        {"abc", {"abc"}},
        {"abc\n", {"abc"}},
        {"a\nb\rc\r\nd\u2029e", {"a", "b", "c", "d", "e"}},
        {"a\u2028b", {"a\u2028b"}},
        {"a\n\n", {"a", ""}},
    };
    for (const auto& c : cases) {
        ComposeDocument document;
        QTextCursor cursor(&document);
        cursor.insertText(QString::fromStdString(c.typed));
        EXPECT_EQ(paragraphTexts(document.body()), c.paragraphs) << c.typed;
    }
}

TEST(ComposeDocument, RoundTripsFormattingMarksListsAndImages)
{
    RichBodyBuilder builder;
    RichBody::Run bold;
    bold.bold = bold.italic = bold.underline = bold.strikethrough = true;
    bold.link = "https://example.com/";
    builder.append("Hej ", {});
    builder.append("du", bold);
    builder.append("\n\n", {});
    builder.setListItem(true);
    builder.append("\t\u2022\tpunkt\u2028rad\n", {});
    builder.appendImage({"KEY", "bred.png", png(960, 100)}, {});
    builder.appendImage({std::nullopt, "", png(10, 10)}, {});
    builder.append("\n", {});
    RichBody::Run signature;
    signature.signature = true;
    builder.append("-- \nÅsa\n", signature);
    RichBody::Run quote;
    quote.quote = true;
    builder.append("NN skrev:\n\ncitat", quote);
    const RichBody body = builder.take();

    ComposeDocument document;
    document.setBody(body);
    // The comparison covers the whole body, so a lost flag, link, image key or changed image byte
    // would fail here.
    EXPECT_EQ(document.body(), body);
    const QString html = document.toHtml();
    // The bullet and its tabs are plain text in the paragraph, which is how they come back
    // unchanged.
    EXPECT_EQ(html.count("<li"), 0) << "list items are no QTextList";
    EXPECT_TRUE(html.contains("width=\"480\"")) << "a wide image is shown 480 wide";
}

TEST(ComposeDocument, EditsAreTextChangesOnly)
{
    ComposeDocument document;
    int edits = 0;
    EditorDocument editor(document, [&] { ++edits; });
    editor.setBody(RichBody::fromText("Hej\nvärlden"));
    EXPECT_EQ(edits, 0) << "loading is no edit";
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.mergeCharFormat(bold);
    EXPECT_EQ(edits, 0) << "a change of format is no edit";
    editor.insertImage({"K", "a.png", png(5, 5)}, 5, 5);
    EXPECT_EQ(edits, 1);
    // Index 0 is the first image in the document. Its key changes from K to NEW while the text
    // stays the same, so the callback must stay silent.
    editor.setImage(0, {"NEW", "a.png", png(5, 5)});
    EXPECT_EQ(edits, 1) << "adopting an image is no edit";
    const auto body = editor.body();
    ASSERT_EQ(paragraphTexts(body), (std::vector<std::string>{"Hej", "världen\uFFFC"}));
    EXPECT_EQ(body.paragraphs[1].runs.back().image->key, "NEW");
    cursor.movePosition(QTextCursor::End);
    cursor.insertText("!");
    // This text went in through a plain cursor, not through the editor, and is still counted: one
    // edit for the image and one for the exclamation mark.
    EXPECT_EQ(edits, 2);
}

TEST(ComposeDocument, PastedHtmlKeepsTextAndBasicFormattingOnly)
{
    const auto body = ComposeDocument::fromPastedHtml(
        "<p><b>fet</b> <a href=\"javascript:alert(1)\">skript</a> <a href=\"https://example.com/\">länk</a>"
        "<img src=\"file:///etc/passwd\"><img src=\"https://tracker.example/x.png\"></p><p>två</p>");
    // Both pictures are gone without leaving a U+FFFC behind, and the refused link keeps its text.
    ASSERT_EQ(paragraphTexts(body), (std::vector<std::string>{"fet skript länk", "två"}));
    for (const auto& run : body.paragraphs[0].runs) {
        EXPECT_FALSE(run.image);
        if (run.text == "fet") {
            EXPECT_TRUE(run.bold);
        }
        if (run.text == "skript") {
            EXPECT_FALSE(run.link) << "refused scheme";
        }
        if (run.text == "länk") {
            EXPECT_EQ(run.link, "https://example.com/");
        }
    }
    ComposeDocument document;
    EXPECT_FALSE(document.resource(QTextDocument::ImageResource, QUrl("file:///etc/passwd")).isValid());
}

}  // namespace
}  // namespace corvane

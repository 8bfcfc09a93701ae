/*
 * Carries a compose body both ways between RichBody and the Qt document. body() walks blocks and
 * fragments into a builder, while insert() writes paragraphs through a cursor and serves setBody()
 * too. Whatever has no Qt counterpart travels as a format property, and image bytes sit in
 * document resources that the image format names. The two directions have to mirror each other: a
 * mark added to runOf() but not to formatOf(), or the reverse, is lost on the next round trip.
 */
#include "App/Compose/ComposeDocument.h"

#include "Compose/ComposeHTML.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>

namespace corvane {

namespace {

constexpr char16_t objectReplacement = u'\uFFFC';

// Reads one fragment's style. Any weight from 700 up counts as bold, so a pasted weight of 900
// comes back from formatOf() as 700, and 600 reads as normal.
RichBody::Run runOf(const QTextCharFormat& format)
{
    RichBody::Run run;
    run.bold = format.fontWeight() >= QFont::Bold;
    run.italic = format.fontItalic();
    run.underline = format.fontUnderline();
    run.strikethrough = format.fontStrikeOut();
    // An anchor without an address, such as a named target in HTML, is not a link.
    if (format.isAnchor() && !format.anchorHref().isEmpty()) {
        run.link = format.anchorHref().toStdString();
    }
    run.quote = format.boolProperty(ComposeDocument::quoteProperty);
    run.signature = format.boolProperty(ComposeDocument::signatureProperty);
    return run;
}

// The inverse of runOf(). Quote and signature are set only when true: an absent property reads as
// false, and formats that don't carry it stay equal to ordinary text.
QTextCharFormat formatOf(const RichBody::Run& run)
{
    QTextCharFormat format;
    format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(run.italic);
    format.setFontUnderline(run.underline);
    format.setFontStrikeOut(run.strikethrough);
    if (run.link) {
        format.setAnchor(true);
        format.setAnchorHref(QString::fromStdString(*run.link));
    }
    if (run.quote) {
        format.setProperty(ComposeDocument::quoteProperty, true);
    }
    if (run.signature) {
        format.setProperty(ComposeDocument::signatureProperty, true);
    }
    return format;
}

QTextBlockFormat blockFormatOf(const RichBody::Paragraph& paragraph)
{
    return paragraph.listItem ? ComposeDocument::listItemFormat() : QTextBlockFormat();
}

// The style of a paragraph's end is that of its last run. It is stored as the block's character
// format, where body() reads it back for the break.
QTextCharFormat breakFormat(const RichBody::Paragraph& paragraph)
{
    return paragraph.runs.empty() ? QTextCharFormat() : formatOf(paragraph.runs.back());
}

}  // namespace

QTextBlockFormat ComposeDocument::listItemFormat()
{
    QTextBlockFormat format;
    format.setProperty(listItemProperty, true);
    // The marker hangs in the indent: 18 points for the item, the first line at the margin.
    format.setLeftMargin(18);
    format.setTextIndent(-18);
    return format;
}

ComposeDocument::ComposeDocument(QObject* parent)
    : QTextDocument(parent)
{
}

QVariant ComposeDocument::loadResource(int, const QUrl&)
{
    // Whatever the document does not hold already stays unloaded: no file, no network.
    return {};
}

// Blocks become paragraphs, with a break added after each block but the last, so "a" and "b" in
// two blocks give one break.
RichBody ComposeDocument::body() const
{
    RichBodyBuilder builder;
    const QTextBlock last = lastBlock();
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        // A block's length counts its separator, so an empty block has length 1. The first block
        // is exempt because an empty document, or a lone empty list item, still has to reach the
        // check at the end.
        if (block == last && block.length() <= 1 && block != begin()) {
            // Qt keeps a block after the last break: "abc\n" is one paragraph.
            break;
        }
        if (block.blockFormat().boolProperty(listItemProperty)) {
            builder.setListItem(true);
        }
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            const QTextCharFormat format = piece.charFormat();
            const RichBody::Run style = runOf(format);
            if (format.isImageFormat()) {
                // Neighbouring images with equal formats share one fragment: the same picture
                // twice in a row is a piece of length 2 and has to be appended twice.
                for (int i = 0; i < piece.length(); ++i) {
                    builder.appendImage(image(format), style);
                }
                continue;
            }
            // Stray object characters without an image format carry nothing.
            builder.append(piece.text().remove(QChar(objectReplacement)).toStdString(), style);
        }
        if (block != last) {
            builder.breakParagraph(runOf(block.charFormat()));
        }
    }
    RichBody body = builder.take();
    // A single empty list item is content and is kept; only a plain empty paragraph counts as
    // nothing.
    if (body.paragraphs.size() == 1 && body.paragraphs[0].runs.size() == 1 && body.paragraphs[0].runs[0].text.empty()
        && !body.paragraphs[0].listItem) {
        // An empty document.
        body.paragraphs.clear();
    }
    return body;
}

void ComposeDocument::setBody(const RichBody& body)
{
    clear();
    QTextCursor cursor(this);
    insert(cursor, body);
}

// Runs as one edit block, so a single undo takes back the whole insertion. Text behind the cursor
// moves into the last paragraph: X and Y inserted at "ab|cd" give "abX" and "Ycd".
void ComposeDocument::insert(QTextCursor& cursor, const RichBody& body)
{
    cursor.beginEditBlock();
    bool first = true;
    for (const auto& paragraph : body.paragraphs) {
        // In a block that already has text, the first paragraph's own format is dropped: a list
        // item inserted after "Hi " does not turn that line into a list item.
        if (first) {
            // The first paragraph continues the block at the cursor; an empty block takes its format.
            if (cursor.block().length() <= 1) {
                cursor.setBlockFormat(blockFormatOf(paragraph));
                cursor.setBlockCharFormat(breakFormat(paragraph));
            }
        } else {
            cursor.insertBlock(blockFormatOf(paragraph), breakFormat(paragraph));
        }
        first = false;
        for (const auto& run : paragraph.runs) {
            if (run.image) {
                QTextImageFormat format = imageFormat(*run.image);
                // The run's format is laid over the image format and holds no image properties, so
                // name, key and size survive the merge.
                format.merge(formatOf(run));
                cursor.insertImage(format);
            } else if (!run.text.empty()) {
                cursor.insertText(QString::fromStdString(run.text), formatOf(run));
            }
        }
    }
    cursor.endEditBlock();
}

// Counts down over the images: with ordinal 1 the first image lowers it to 0 and the second is the
// match. An ordinal past the last image changes nothing.
void ComposeDocument::setImage(std::size_t ordinal, const RichBody::Image& replacement)
{
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            if (!piece.charFormat().isImageFormat()) {
                continue;
            }
            for (int i = 0; i < piece.length(); ++i) {
                if (ordinal-- != 0) {
                    continue;
                }
                QTextCursor cursor(this);
                cursor.setPosition(piece.position() + i);
                cursor.setPosition(piece.position() + i + 1, QTextCursor::KeepAnchor);
                QTextImageFormat format = piece.charFormat().toImageFormat();
                // Merging keeps the character marks already there, such as quote or signature,
                // while the new name points to the new bytes.
                format.merge(imageFormat(replacement));
                cursor.setCharFormat(format);
                // The format change can split the fragment being walked, so the walk has to end
                // here.
                return;
            }
        }
    }
}

// A scratch document lets Qt parse the HTML, and body() then keeps just what runOf() knows, so
// fonts, sizes and colours fall away.
RichBody ComposeDocument::fromPastedHtml(const QString& html)
{
    ComposeDocument scratch;
    scratch.setHtml(html);
    RichBody body = scratch.body();
    for (auto& paragraph : body.paragraphs) {
        std::erase_if(paragraph.runs, [](const RichBody::Run& run) { return run.image.has_value(); });
        for (auto& run : paragraph.runs) {
            run.quote = run.signature = false;
            run.link = ComposeHTML::link(run.link);
        }
        // A paragraph that held nothing but images is left without runs; an empty run keeps it as
        // a blank line.
        if (paragraph.runs.empty()) {
            paragraph.runs.emplace_back();
        }
    }
    return body;
}

QTextImageFormat ComposeDocument::imageFormat(const RichBody::Image& image)
{
    // The counter never goes back, so names run cvimage:1, cvimage:2 and so on without reuse. An
    // undone setImage() therefore still finds the earlier picture under its old name.
    const QUrl name(QStringLiteral("%1:%2").arg(QLatin1String(imageScheme)).arg(++nextImage_));
    const QByteArray bytes(
        reinterpret_cast<const char*>(image.bytes.data()), static_cast<qsizetype>(image.bytes.size()));
    addResource(ImageResource, name, bytes);
    QTextImageFormat format;
    format.setName(name.toString());
    if (image.key) {
        format.setProperty(imageKeyProperty, QString::fromStdString(*image.key));
    }
    format.setProperty(imageNameProperty, QString::fromStdString(image.filename));
    const QSize size = QImage::fromData(bytes).size();
    // Scales the display size alone; the stored bytes stay as they are. An image of 960 by 600 is
    // shown at 480 by 300. Data that cannot be decoded has width 0 and skips this, so there is no
    // division by zero.
    if (size.width() > widestImage) {
        format.setWidth(widestImage);
        format.setHeight(static_cast<double>(size.height()) * widestImage / size.width());
    }
    return format;
}

RichBody::Image ComposeDocument::image(const QTextCharFormat& format) const
{
    RichBody::Image image;
    const QTextImageFormat imageFormat = format.toImageFormat();
    const QString key = format.stringProperty(imageKeyProperty);
    if (!key.isEmpty()) {
        image.key = key.toStdString();
    }
    image.filename = format.stringProperty(imageNameProperty).toStdString();
    // A name the document does not hold ends in loadResource(), which returns an empty value, and
    // the image comes back with no bytes.
    const QVariant stored = resource(ImageResource, QUrl(imageFormat.name()));
    QByteArray bytes;
    if (stored.typeId() == QMetaType::QImage) {
        // Image data pasted into the editor is held as a picture: it is kept as PNG.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        stored.value<QImage>().save(&buffer, "PNG");
    } else {
        bytes = stored.toByteArray();
    }
    const auto* first = reinterpret_cast<const std::byte*>(bytes.constData());
    image.bytes.assign(first, first + bytes.size());
    return image;
}

}  // namespace corvane

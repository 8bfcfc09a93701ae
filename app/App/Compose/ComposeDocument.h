#pragma once

#include "Compose/RichBody.h"

#include <QTextDocument>
#include <QTextFormat>

namespace corvane {

// The compose editor's document and its translation to and from RichBody. Paragraphs are blocks;
// list items are blocks marked by a property (a QTextList would draw a second bullet beside the
// marker text); quote, signature and inline-image marks are character properties; images are
// resources of the document under names of our own, with their bytes.
//
// Resources come only from what the document holds: nothing is ever read from a file or the
// network, also not for HTML pasted into it.
class ComposeDocument : public QTextDocument {
    Q_OBJECT

public:
    enum Property {
        quoteProperty = QTextFormat::UserProperty + 1,
        signatureProperty,
        imageKeyProperty,
        imageNameProperty,
        listItemProperty,
    };
    // The scheme of the image resources' names.
    static constexpr const char* imageScheme = "cvimage";
    static constexpr int widestImage = 480;

    explicit ComposeDocument(QObject* parent = nullptr);

    // The paragraph format of a list item.
    static QTextBlockFormat listItemFormat();

    RichBody body() const;
    // Replaces the content.
    void setBody(const RichBody& body);
    // Inserts the body's paragraphs at the cursor.
    void insert(QTextCursor& cursor, const RichBody& body);
    // Gives the `ordinal`-th image (in document order) another key and bytes; formats only.
    void setImage(std::size_t ordinal, const RichBody::Image& image);
    // Pasted HTML as text with basic formatting: bold, italic, underline, strikethrough, allowed
    // links and list items; no images, no marks.
    static RichBody fromPastedHtml(const QString& html);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    QTextImageFormat imageFormat(const RichBody::Image& image);
    RichBody::Image image(const QTextCharFormat& format) const;

    int nextImage_ = 0;
};

}  // namespace corvane

/*
 * Chooses once, at construction, how an attachment's copy is shown, and builds just the widgets
 * for that kind. The content is read from the copy on disk, while the title and the risk check use
 * the attachment's own data. Opening in another program goes through openExternally(), which asks
 * the confirm callback when needed and then calls the open callback. present() supplies the
 * desktop's versions of both; the constructor takes them as parameters, so a caller can replace
 * them.
 */
#include "Views/Reader/AttachmentPreview.h"

#include "Attachments/AttachmentExport.h"
#include "Views/Alerts.h"
#include "Views/PlainLabel.h"

#include <QDesktopServices>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPdfDocument>
#include <QPdfView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace corvane {

namespace {

// Larger text is shown cut here rather than freezing the window.
constexpr qint64 maxTextBytes = 4 * 1024 * 1024;

QString pathOf(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

}  // namespace

AttachmentPreview::Kind AttachmentPreview::kindOf(const Attachment& attachment, const std::filesystem::path& copy)
{
    // MIME types ignore case, so the declared one is lowered before the lookup. An unknown or
    // generic type says nothing useful, and then the bytes of the copy decide, not its name.
    QMimeType type = QMimeDatabase().mimeTypeForName(QString::fromStdString(attachment.mimeType).toLower());
    if (!type.isValid() || type.name() == QLatin1String("application/octet-stream")) {
        type = QMimeDatabase().mimeTypeForFile(pathOf(copy), QMimeDatabase::MatchContent);
    }
    if (type.inherits(QStringLiteral("application/pdf"))) {
        return Kind::pdf;
    }
    // The image must also be one that Qt can decode here. SVG without its image plugin falls
    // through to the text test, which it passes as a kind of XML.
    if (type.name().startsWith(QLatin1String("image/"))
        && QImageReader::supportedMimeTypes().contains(type.name().toLatin1())) {
        return Kind::image;
    }
    // Inheritance takes in more than plain text: HTML, for one, is shown as its source.
    if (type.inherits(QStringLiteral("text/plain"))) {
        return Kind::text;
    }
    return Kind::other;
}

AttachmentPreview::AttachmentPreview(const Attachment& attachment, const std::filesystem::path& copy,
    OpenExternally open, ConfirmRisky confirm, QWidget* parent)
    : QDialog(parent)
    , attachment_(attachment)
    , copy_(copy)
    , open_(std::move(open))
    , confirm_(std::move(confirm))
    , kind_(kindOf(attachment, copy))
{
    setObjectName(QStringLiteral("attachmentPreview"));
    const QString name = QString::fromStdString(AttachmentExport::filename(attachment));
    setWindowTitle(qtTrId("attachments.preview.title ").arg(name));
    resize(720, 560);
    auto* column = new QVBoxLayout(this);
    switch (kind_) {
    case Kind::image: {
        auto* area = new QScrollArea(this);
        auto* picture = new PlainLabel(area);
        picture->setObjectName(QStringLiteral("previewImage"));
        // Set before the label goes into the scroll area, which sizes it by its size hint then.
        // The picture keeps its full size and scrolls when larger than the dialog.
        picture->setPixmap(QPixmap::fromImage(QImageReader(pathOf(copy)).read()));
        area->setWidget(picture);
        area->setAlignment(Qt::AlignCenter);
        column->addWidget(area);
        break;
    }
    case Kind::pdf: {
        // The view only refers to the document; the dialog owns it.
        auto* document = new QPdfDocument(this);
        document->load(pathOf(copy));
        auto* view = new QPdfView(this);
        view->setObjectName(QStringLiteral("previewPDF"));
        view->setDocument(document);
        view->setPageMode(QPdfView::PageMode::MultiPage);
        column->addWidget(view);
        break;
    }
    case Kind::text: {
        QFile file(pathOf(copy));
        auto* text = new QPlainTextEdit(this);
        text->setObjectName(QStringLiteral("previewText"));
        text->setReadOnly(true);
        if (file.open(QIODevice::ReadOnly)) {
            // At most 4 * 1024 * 1024 = 4194304 bytes are read, so a file of 10 MiB shows its
            // first 4. A character split by the cut decodes to a replacement mark. If the file
            // cannot be opened, the view stays empty.
            text->setPlainText(QString::fromUtf8(file.read(maxTextBytes)));
        }
        column->addWidget(text);
        break;
    }
    case Kind::other: {
        auto* note = new PlainLabel(qtTrId("attachments.preview.unsupported"), this);
        note->setWordWrap(true);
        column->addWidget(note);
        auto* button = new QPushButton(qtTrId("attachments.preview.openExternally"), this);
        button->setObjectName(QStringLiteral("previewOpenExternally"));
        connect(button, &QPushButton::clicked, this, &AttachmentPreview::openExternally);
        column->addWidget(button, 0, Qt::AlignLeft);
        column->addStretch(1);
        break;
    }
    }
}

bool AttachmentPreview::openExternally()
{
    // A file that can run code leaves the program only after the warning.
    if (AttachmentExport::isRisky(attachment_) && !confirm_(this)) {
        return false;
    }
    // The result is the handler's own answer, so false can mean a declined warning or a failed
    // hand-over.
    return open_(QUrl::fromLocalFile(pathOf(copy_)));
}

AttachmentPreview* AttachmentPreview::present(const Attachment& attachment, const std::filesystem::path& copy, QWidget* parent)
{
    auto* preview = new AttachmentPreview(
        attachment, copy, [](const QUrl& url) { return QDesktopServices::openUrl(url); },
        [](QWidget* owner) {
            const std::unique_ptr<QMessageBox> warning(Alerts::message(QMessageBox::Warning,
                qtTrId("attachments.preview.riskyTitle"), qtTrId("reader.attachment.risky"), owner));
            warning->addButton(QMessageBox::Cancel);
            QPushButton* open
                = warning->addButton(qtTrId("attachments.preview.riskyOpen"), QMessageBox::DestructiveRole);
            // Cancel is the default, so pressing Enter does not open the file. Only a click on the
            // opening button counts as consent; closing the box another way gives false.
            warning->setDefaultButton(QMessageBox::Cancel);
            warning->exec();
            return warning->clickedButton() == open;
        },
        parent);
    // The returned pointer is valid only until the user closes the preview.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
    return preview;
}

}  // namespace corvane

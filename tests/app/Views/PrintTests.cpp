// Printing and PDF export over a started model on a private X display: the joiner's output read
// back with QtPdf (also from a document packed into object streams), the printable pages of a message and its thread, the exported PDF of a thread
// (one page set per message in thread order, its title and creator), remote images only where
// allowed, the one-request guard, and a screenshot of an exported page.
#include "App/AppModel.h"
#include "App/Print/PdfJoin.h"
#include "App/Print/PrintPreparation.h"
#include "Database/RecordMapping.h"
#include "QtEventLoop.h"
#include "Screenshot.h"
#include "StartedModel.h"
#include "Storage/AttachmentStore.h"
#include "Storage/BlobStore.h"
#include "Storage/MessageStore.h"
#include "Storage/ReaderStore.h"
#include "Storage/Records.h"
#include "Views/Print/MailPDFRenderer.h"
#include "Views/Print/PrintCommands.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;

// A one-page PDF whose only text is `text`, written by hand with the given cross-reference offsets
// (a reader that trusts them would be misled where `breakOffsets` is set).
QByteArray onePage(const QByteArray& text, bool breakOffsets = false)
{
    // The text goes into a PDF string literal unescaped, so callers pass words without backslashes
    // or unbalanced parentheses.
    const QByteArray content = "BT /F1 18 Tf 20 100 Td (" + text + ") Tj ET";
    // The position in this list sets the object number: the entry at index i becomes object i + 1.
    // The references inside the strings rely on it, for example 3 0 R is the page at index 2, so a
    // new object belongs at the end.
    const std::vector<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 200] >>",
        // The inherited media box and a string holding what looks like a reference.
        "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R /Note (see 1 0 R) >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    // Six entries: the free entry 0 and the five objects. The 6 here and the trailer's /Size must
    // both follow the number of objects. Each entry is exactly 20 bytes, as the format requires,
    // hence the space before the line break.
    QByteArray xref = "xref\n0 6\n0000000000 65535 f \n";
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it points at the object's first byte. The header
        // is 9 bytes long, so object 1 gets 0000000009; with `breakOffsets` each entry reads
        // 0000000003, a place inside the header.
        const qsizetype offset = breakOffsets ? 3 : pdf.size();
        xref += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        pdf += QByteArray::number(static_cast<int>(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // The table starts where the objects end. This offset is right even with `breakOffsets`, so a
    // reader finds the table and is misled by its entries alone.
    const qsizetype start = pdf.size();
    return pdf + xref + "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(start) + "\n%%EOF\n";
}

// The PDF opened with QtPdf from a file of its own.
struct ReadBack {
    // QtPdf opens the file by name, so the bytes must be flushed from the write buffer first. The
    // result of loading is kept for the test to check, not asserted here.
    explicit ReadBack(const QByteArray& pdf)
    {
        file.open();
        file.write(pdf);
        file.flush();
        error = document.load(file.fileName());
    }

    QString text(int page) { return document.getAllText(page).text(); }

    // Declared before the document and so destroyed after it; the temporary file is removed when
    // this object goes.
    QTemporaryFile file;
    QPdfDocument document;
    QPdfDocument::Error error = QPdfDocument::Error::Unknown;
};

TEST(PdfJoinTest, JoinsThePagesOfEachDocumentInOrderWithTitleAndCreator)
{
    // All three inputs number their objects 1 to 5, so joining has to renumber them. The second
    // one's page can only appear if its objects are found despite the wrong offsets. The title
    // holds a non-ASCII letter and text that looks like a reference, and both must survive.
    const QByteArray joined = PdfJoin::join({onePage("First page"), onePage("Second page", true), onePage("Third")},
        PdfJoin::Info{.title = QStringLiteral("Möte: 1 0 R"), .creator = QStringLiteral("Corvane")});
    ReadBack pdf(joined);
    ASSERT_EQ(pdf.error, QPdfDocument::Error::None);
    ASSERT_EQ(pdf.document.pageCount(), 3);
    EXPECT_TRUE(pdf.text(0).contains(QStringLiteral("First page")));
    EXPECT_TRUE(pdf.text(1).contains(QStringLiteral("Second page")));
    EXPECT_TRUE(pdf.text(2).contains(QStringLiteral("Third")));
    EXPECT_EQ(pdf.document.metaData(QPdfDocument::MetaDataField::Title).toString(), QStringLiteral("Möte: 1 0 R"));
    EXPECT_EQ(pdf.document.metaData(QPdfDocument::MetaDataField::Creator).toString(), QStringLiteral("Corvane"));
    // The string that looks like a reference is copied as it was.
    EXPECT_TRUE(joined.contains("(see 1 0 R)"));
}

// `pdf` written again by qpdf with its objects packed into an object stream and a cross-reference
// stream, as newer writers (the web engine's among them) may do.
QByteArray withObjectStreams(const QByteArray& pdf)
{
    // qpdf reads from the caller's memory without copying it, so `pdf` must outlive `document`; as
    // a parameter it does.
    QPDF document;
    document.processMemoryFile("input", pdf.constData(), static_cast<std::size_t>(pdf.size()));
    QPDFWriter writer(document);
    // Output target and object stream mode have to be set before write(), and the buffer can be
    // fetched only after it.
    writer.setOutputMemory();
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.write();
    const std::shared_ptr<Buffer> written = writer.getBufferSharedPointer();
    // This constructor copies the bytes, so the result stays valid when the writer and its buffer
    // are gone.
    return QByteArray(reinterpret_cast<const char*>(written->getBuffer()), static_cast<qsizetype>(written->getSize()));
}

TEST(PdfJoinTest, ReadsADocumentWhoseObjectsLieInAnObjectStream)
{
    const QByteArray packed = withObjectStreams(onePage("Packed page"));
    // Confirms that qpdf really packed the input. Without these two checks the test could pass on
    // an ordinary document and prove nothing about object streams.
    ASSERT_TRUE(packed.contains("/ObjStm"));
    // Its page dictionary is compressed inside the object stream: no plain "/Type /Page" is left.
    ASSERT_FALSE(packed.contains("/Parent"));
    // A packed and a plain document are joined in one call, so both ways of storing objects have
    // to work side by side.
    const QByteArray joined = PdfJoin::join({packed, onePage("Plain page")},
        PdfJoin::Info{.title = QStringLiteral("Tråd"), .creator = QStringLiteral("Corvane")});
    ReadBack pdf(joined);
    ASSERT_EQ(pdf.error, QPdfDocument::Error::None);
    ASSERT_EQ(pdf.document.pageCount(), 2);
    EXPECT_TRUE(pdf.text(0).contains(QStringLiteral("Packed page")));
    EXPECT_TRUE(pdf.text(1).contains(QStringLiteral("Plain page")));
    EXPECT_EQ(pdf.document.metaData(QPdfDocument::MetaDataField::Title).toString(), QStringLiteral("Tråd"));
}

TEST(PdfJoinTest, NoDocumentsGiveAnEmptyPdfAndAnUnreadableOneIsRefused)
{
    // An empty list is valid input and gives no pages instead of an exception.
    ReadBack empty(
        PdfJoin::join({}, PdfJoin::Info{.title = QStringLiteral("x"), .creator = QStringLiteral("Corvane")}));
    EXPECT_EQ(empty.document.pageCount(), 0);
    // Two kinds of broken input: here a catalog with no page tree, below a string whose closing
    // parenthesis is missing. Each has to end in Malformed, not in an empty or partial document.
    EXPECT_THROW(
        PdfJoin::join({QByteArray("%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n")}, {}), PdfJoin::Malformed);
    EXPECT_THROW(PdfJoin::join({QByteArray("%PDF-1.4\n1 0 obj\n(open string\nendobj\n")}, {}), PdfJoin::Malformed);
}

// A loopback HTTP server that counts the requests that reach it and answers each with nothing.
class RequestCounter : public QObject {
public:
    RequestCounter()
    {
        // Port 0 lets the system pick a free port, which image() then reads back, so parallel runs
        // do not collide.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied until it returns null.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Raised each time data arrives, so the tests use it to tell none from some
                    // and not as an exact number. The 404 does no harm: what matters is that a
                    // request came at all.
                    ++requests;
                    socket->readAll();
                    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
                // The socket is still emitting its own signal at this point, so it is deleted
                // later from the event loop.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString image() const { return QStringLiteral("http://127.0.0.1:%1/remote.png").arg(server_.serverPort()); }

    int requests = 0;

private:
    QTcpServer server_;
};

const QByteArray redPixel = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==");

// Each test works on a started model with one account and its inbox. Tests either ask for a
// printable page through page(), or run a whole export through exportPDF(), which goes through
// PrintCommands with its dialogs replaced by callbacks.
class PrintTest : public StartedModel {
protected:
    void SetUp() override
    {
        // The account and mailbox are written to the started model's store, so the model comes
        // first.
        startModel();
        account = addAccount("me@example.org");
        inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    }

    void TearDown() override
    {
        // The commands refer to the model's printing object and must be gone before the base class
        // takes the model down.
        commands.reset();
        StartedModel::TearDown();
    }

    std::int64_t addThread()
    {
        return store->database()->writer().write([&](Connection& db) {
            MailThread row{.accountId = account, .subjectNorm = "plans", .lastDate = clock->now()};
            // insert fills in the row's id, which is why it can be read right after.
            insert(db, row);
            return *row.id;
        });
    }

    // A message of the thread with a full body: HTML when given, else only plain text.
    std::int64_t addBody(std::optional<std::int64_t> thread, const std::string& subject, const std::string& text,
        const std::optional<std::string>& html = std::nullopt, std::chrono::minutes age = 0min)
    {
        // `age` moves the date back from the clock's time, so a larger age means an older message.
        // The plain text is stored even when there is HTML, and the body counts as full in both
        // cases.
        const std::int64_t id = addMessage(account, inbox, [&](Message& message) {
            message.threadId = thread;
            message.subject = subject;
            message.date = clock->now() - age;
            message.bodyState = BodyState::full;
            message.bodyBlob = store->blobs().put(toBytes(text));
            if (html) {
                message.htmlBlob = store->blobs().put(toBytes(*html));
            }
        });
        return id;
    }

    std::optional<PrintablePage> page(std::int64_t id)
    {
        // Two levels of optional: the outer one is empty until the callback has run, the inner one
        // is empty when the answer is that there is no page. One level could not tell a late
        // answer from a missing page.
        std::optional<std::optional<PrintablePage>> answer;
        model->printing().printDocument(id, nullptr, [&](std::optional<PrintablePage> page) { answer = page; });
        EXPECT_TRUE(processEventsUntil([&] { return answer.has_value(); }, 20s));
        // Both cases come back as an empty result here; a timeout has already been reported by the
        // check above.
        return answer.value_or(std::nullopt);
    }

    // Exports through the commands into `path` with the dialogs answering for the user.
    QByteArray exportPDF(std::int64_t id, PrintScope scope, const QString& path)
    {
        // Fresh commands for each export, so the signal connection of an earlier one goes with the
        // old object. `suggestedNames` and `failures` keep growing over the exports of a test.
        commands = std::make_unique<PrintCommands>(model->printing(),
            PrintCommands::Dialogs{
                .choosePDF =
                    [this, path](const QString& suggested) {
                        suggestedNames << suggested;
                        return path;
                    },
                .print = {},
                .showFailure = [this] { ++failures; },
            });
        bool written = false;
        // Connected before the export starts, so the signal cannot be missed.
        QObject::connect(commands.get(), &PrintCommands::exported, [&written] { written = true; });
        commands->exportPDF(id, scope);
        // Either outcome ends the wait. With `written` alone, an export that fails would use up
        // the full 60 seconds.
        EXPECT_TRUE(processEventsUntil([&] { return written || failures > 0; }, 60s));
        EXPECT_FALSE(model->printing().isPreparingPrint());
        QFile file(path);
        // If the export wrote nothing, the open fails and readAll gives an empty array; the test
        // of the unwritable target relies on this.
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    std::int64_t account = 0;
    std::int64_t inbox = 0;
    std::unique_ptr<PrintCommands> commands;
    QStringList suggestedNames;
    int failures = 0;
};

TEST_F(PrintTest, APlainPageHasTheHeaderRowsAndTheEscapedText)
{
    // The empty subject calls for the placeholder heading, the name and body contain angle
    // brackets to show the escaping, and the recipient has no name, so the address stands alone.
    const std::int64_t id = addMessage(account, inbox, [&](Message& message) {
        message.subject = "";
        message.fromName = "Ann <Admin>";
        message.fromAddr = "ann@example.org";
        message.to = {EmailAddress{.name = std::nullopt, .address = "bo@example.org"}};
        message.bodyState = BodyState::full;
        message.bodyBlob = store->blobs().put(toBytes("line one\n<b>line two</b>"));
    });
    const std::optional<PrintablePage> printed = page(id);
    ASSERT_TRUE(printed);
    EXPECT_FALSE(printed->allowRemote);
    EXPECT_TRUE(printed->html.contains(QStringLiteral("<h1>") + qtTrId("reader.noSubject") + QStringLiteral("</h1>")));
    EXPECT_TRUE(printed->html.contains(QStringLiteral("Ann &lt;Admin&gt; &lt;ann@example.org&gt;")));
    EXPECT_TRUE(printed->html.contains(QStringLiteral("bo@example.org")));
    EXPECT_TRUE(printed->html.contains(QStringLiteral("line one\n&lt;b&gt;line two&lt;/b&gt;")));
    // No Cc and no attachments: no rows for them.
    EXPECT_FALSE(printed->html.contains(qtTrId("reader.cc")));
    EXPECT_FALSE(printed->html.contains(qtTrId("print.attachments")));
    // No message has this id, so the answer arrives without a page.
    EXPECT_FALSE(page(id + 100));
}

TEST_F(PrintTest, AnHTMLPageEmbedsItsInlineImageAndNamesItsAttachments)
{
    const std::int64_t id = addBody(std::nullopt, "Photo", "see the photo",
        "<html><body><p>Look</p><img src=\"cid:pic@x\"><img src=\"https://cdn.example/a.png\"></body></html>");
    using Part = GmailMapping::AttachmentInfo;
    // The stored content id has angle brackets, <pic@x>, while the HTML refers to cid:pic@x
    // without them; the two must still match.
    AttachmentStore(*store).saveAttachmentInfo(id,
        {Part{.partId = "1", .filename = "pic.png", .mimeType = "image/png", .contentId = "<pic@x>", .isInline = true},
            Part{.partId = "2", .filename = "report.pdf", .mimeType = "application/pdf"}});
    // The size is checked before indexing. parts[0] is taken to be the picture, so the parts have
    // to come back in the order they were saved.
    const std::vector<Attachment> parts = ReaderStore(*store).attachments(id);
    ASSERT_EQ(parts.size(), 2u);
    // Only the picture gets data. The report needs none, because its name is all that is printed.
    ReaderStore(*store).saveAttachmentData(
        *parts[0].id, toBytes(std::string_view(redPixel.constData(), static_cast<std::size_t>(redPixel.size()))));
    const std::optional<PrintablePage> printed = page(id);
    ASSERT_TRUE(printed);
    EXPECT_TRUE(
        printed->html.contains(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(redPixel.toBase64())));
    // A source still starting with corvane-cid: would be an inline image that was not replaced by
    // its data.
    EXPECT_FALSE(printed->html.contains(QStringLiteral("src=\"corvane-cid:")));
    // The cell holds report.pdf and nothing else, so the inline picture is not listed as an
    // attachment.
    EXPECT_TRUE(printed->html.contains(
        QStringLiteral("<th>") + qtTrId("print.attachments") + QStringLiteral("</th><td>report.pdf</td>")));
    // Remote images stay blocked until allowed, and then the page may load them.
    EXPECT_FALSE(printed->allowRemote);
    // The permission given in the reader for this message carries over to its printed page.
    model->reader().showImages(id);
    EXPECT_TRUE(page(id)->allowRemote);
}

TEST_F(PrintTest, AThreadPdfHasOnePageSetPerMessageInThreadOrder)
{
    const std::int64_t thread = addThread();
    std::string longText;
    // 160 lines are more than one page can hold, which forces a page break inside a message.
    for (int line = 0; line < 160; ++line) {
        longText += "Line " + std::to_string(line) + " of the long message\n";
    }
    // The ages fall from 30 to 5 minutes, so the messages are added from oldest to newest. Charlie
    // is HTML and the others plain text, so the thread mixes both kinds.
    const std::int64_t first = addBody(thread, "Alpha: plans", "Alpha body", std::nullopt, 30min);
    addBody(thread, "Bravo notes", longText, std::nullopt, 20min);
    const std::int64_t third = addBody(thread, "Charlie reply", "", std::string("<p>Charlie says hello</p>"), 10min);
    const std::int64_t gone = addBody(thread, "Deleted one", "gone", std::nullopt, 5min);
    MessageStore(*store).deleteMessage(gone);
    settle();

    const QString path = QDir(QString::fromStdString(folder.path().string())).filePath(QStringLiteral("thread.pdf"));
    // The export starts from the third message: title and suggested name come from the chosen
    // message, while the pages still begin with the oldest.
    ReadBack pdf(exportPDF(third, PrintScope::thread, path));
    ASSERT_EQ(pdf.error, QPdfDocument::Error::None);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(suggestedNames, QStringList{QStringLiteral("Charlie reply.pdf")});
    // Alpha one page, the long Bravo at least two, Charlie one; the deleted message is left out.
    ASSERT_GE(pdf.document.pageCount(), 4);
    QStringList firstLines;
    // A subject is noted for each page that contains it. The list must equal three names although
    // there are at least four pages, so each subject appears on one page only and Bravo's further
    // pages do not repeat it.
    for (int page = 0; page < pdf.document.pageCount(); ++page) {
        const QString text = pdf.text(page);
        EXPECT_FALSE(text.contains(QStringLiteral("Deleted one")));
        for (const QString& subject :
            {QStringLiteral("Alpha: plans"), QStringLiteral("Bravo notes"), QStringLiteral("Charlie reply")}) {
            if (text.contains(subject)) {
                firstLines << subject;
            }
        }
    }
    EXPECT_EQ(firstLines,
        (QStringList{QStringLiteral("Alpha: plans"), QStringLiteral("Bravo notes"), QStringLiteral("Charlie reply")}));
    EXPECT_TRUE(pdf.text(pdf.document.pageCount() - 1).contains(QStringLiteral("Charlie says hello")));
    EXPECT_EQ(pdf.document.metaData(QPdfDocument::MetaDataField::Title).toString(), QStringLiteral("Charlie reply"));
    EXPECT_EQ(pdf.document.metaData(QPdfDocument::MetaDataField::Creator).toString(), QStringLiteral("Corvane"));

    // The same message alone is one page.
    ReadBack alone(exportPDF(first, PrintScope::message, path));
    EXPECT_EQ(alone.document.pageCount(), 1);
    // The colon of "Alpha: plans" is left out of the suggested file name.
    EXPECT_EQ(suggestedNames.back(), QStringLiteral("Alpha plans.pdf"));

    // This still shows the thread although the second export overwrote `path`, because ReadBack
    // keeps a file of its own. The scale is 1.5 pixels per point, so a page 600 points wide gives
    // an image 900 pixels wide.
    const QImage shot = pdf.document.render(0, (pdf.document.pagePointSize(0) * 1.5).toSize());
    EXPECT_TRUE(shot.save(screenshotPath(QStringLiteral("print-thread-page-1"))));
}

TEST_F(PrintTest, AFloodOfNULsPrintsAsOneMarkOnOnePage)
{
    // Half a million replacement characters once took minutes to lay out.
    const std::int64_t id = addBody(std::nullopt, "Noise", "plain",
        "<p>before" + std::string(500'000, '\0') + "after</p>");
    const QString path = QDir(QString::fromStdString(folder.path().string())).filePath(QStringLiteral("noise.pdf"));
    // exportPDF gives up after 60 seconds, so a layout that takes minutes fails here as well.
    ReadBack pdf(exportPDF(id, PrintScope::message, path));
    ASSERT_EQ(pdf.error, QPdfDocument::Error::None);
    // The run of NULs must not spread over further pages, and the words on both sides of it must
    // survive.
    EXPECT_EQ(pdf.document.pageCount(), 1);
    EXPECT_TRUE(pdf.text(0).contains(QStringLiteral("before"))) << pdf.text(0).toStdString();
    EXPECT_TRUE(pdf.text(0).contains(QStringLiteral("after")));
}

TEST_F(PrintTest, RemoteImagesLoadOnlyForAMessageThatAllowsThem)
{
    RequestCounter remote;
    const std::string html = "<p>News</p><img src=\"" + remote.image().toStdString() + "\" width=\"20\" height=\"20\">";
    const std::int64_t id = addBody(std::nullopt, "News", "News", html);
    const QString path = QDir(QString::fromStdString(folder.path().string())).filePath(QStringLiteral("news.pdf"));
    // The export must have produced a file, or a count of zero requests would say nothing about
    // blocking.
    ASSERT_FALSE(exportPDF(id, PrintScope::message, path).isEmpty());
    // The condition is never true, so this just runs events for half a second and gives a late
    // request time to arrive before the count is read.
    processEventsUntil([] { return false; }, 500ms);
    EXPECT_EQ(remote.requests, 0);

    // The message and its HTML stay the same and only the permission changes, so a request now can
    // be put down to it.
    model->reader().showImages(id);
    ASSERT_FALSE(exportPDF(id, PrintScope::message, path).isEmpty());
    EXPECT_TRUE(processEventsUntil([&] { return remote.requests > 0; }, 5s));
}

TEST_F(PrintTest, ASecondRequestWhilePreparingIsIgnored)
{
    const std::int64_t id = addBody(std::nullopt, "Once", "once");
    int printed = 0;
    // The empty path from `choosePDF` stands for a cancelled dialog.
    commands = std::make_unique<PrintCommands>(model->printing(),
        PrintCommands::Dialogs{
            .choosePDF = [](const QString&) { return QString(); },
            .print =
                [&printed](const QByteArray& pdf, const QString& title) {
                    ++printed;
                    EXPECT_TRUE(pdf.startsWith("%PDF-"));
                    EXPECT_EQ(title, QStringLiteral("Once"));
                },
            .showFailure = [this] { ++failures; },
        });
    commands->printMessage(id, PrintScope::message);
    // The request is marked as running as soon as printMessage returns, which is what makes the
    // next two calls be ignored.
    EXPECT_TRUE(model->printing().isPreparingPrint());
    commands->printMessage(id, PrintScope::thread);
    commands->exportPDF(id, PrintScope::message);
    EXPECT_TRUE(processEventsUntil([&] { return printed > 0; }, 60s));
    // The wait above ends at the first print. These extra 300 ms let a second one show up, if it
    // had been queued and not dropped.
    processEventsUntil([] { return false; }, 300ms);
    EXPECT_EQ(printed, 1);
    EXPECT_FALSE(model->printing().isPreparingPrint());
    // A cancelled export dialog starts nothing.
    commands->exportPDF(id, PrintScope::message);
    processEventsUntil([] { return false; }, 300ms);
    EXPECT_FALSE(model->printing().isPreparingPrint());
    // Neither the ignored requests nor the cancelled dialog count as failures.
    EXPECT_EQ(failures, 0);
}

TEST_F(PrintTest, AnUnwritableTargetShowsTheFailureAndEndsTheRequest)
{
    const std::int64_t id = addBody(std::nullopt, "Nowhere", "text");
    // The directory `missing` does not exist and the export does not create it, so the file cannot
    // be opened for writing.
    const QString path = QDir(QString::fromStdString(folder.path().string())).filePath(QStringLiteral("missing/x.pdf"));
    EXPECT_TRUE(exportPDF(id, PrintScope::message, path).isEmpty());
    // Exactly one message for one failed export. exportPDF has also checked by now that the
    // request has ended, so another could start.
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
}  // namespace corvane::testing

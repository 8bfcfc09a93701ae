// Reading mail in the main window the way a person does, with the application's own wiring (the
// system environment, this build's engines, the Secret Service), on a private Xvfb display against
// a private Dovecot and keyring: a synced message is selected, its body fetched and shown with its
// inline picture, marked read on the server, and its PDF attachment saved. Screenshots of the
// window reading an HTML newsletter, a plain-text message and a message with attachments.
#include "App/AppEnvironment.h"
#include "App/AppModel.h"
#include "App/MailService.h"
#include "App/Translations.h"
#include "Database/Connection.h"
#include "MailServers.h"
#include "QtEventLoop.h"
#include "Screenshot.h"
#include "TemporaryDirectory.h"
#include "Views/ApplicationWindows.h"
#include "Views/MainWindow.h"
#include "Views/Reader/BodyRegion.h"
#include "Views/Reader/MailWebView.h"
#include "Views/Reader/ReaderSchemes.h"
#include "Views/Reader/ReaderView.h"
#include "Views/Reader/SecureMailWebView.h"
#include "XvfbDisplay.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace corvane {
namespace {

using namespace std::chrono_literals;

// Builds three mails in code, puts them on a private IMAP server and reads them through the real
// application. One global environment owns the servers, the display, the QApplication, the model
// and the windows, and both tests share it. The suite's set-up adds the account once and waits for
// mail to arrive. Each test then selects a message by subject through the model, waits for the
// reader to show it, and checks the page by script, the server by doveadm or the saved file byte
// by byte.
const std::string pdfBytes = "%PDF-1.4\n% Corvane test attachment\n1 0 obj <<>> endobj\ntrailer <<>>\n%%EOF\n";

// Cuts the base64 text into lines of at most 76 characters, the MIME limit. 100 bytes become 136
// characters, so one line of 76 and one of 60. The last line ends in CRLF too, so a boundary can
// follow directly; empty input gives no lines.
std::string base64Lines(const QByteArray& bytes)
{
    std::string text = bytes.toBase64().toStdString();
    std::string lines;
    for (std::size_t at = 0; at < text.size(); at += 76) {
        lines += text.substr(at, 76) + "\r\n";
    }
    return lines;
}

// A 24 by 24 picture in one colour, as PNG.
QByteArray picture()
{
    // The width of 24 is what the first test reads back in the page as naturalWidth.
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(QColor(0x3d, 0x63, 0xdd));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

std::string headers(const std::string& subject, const std::string& contentType)
{
    return "From: Nyhetsbrev <news@example.org>\r\nTo: anna@example.org\r\nSubject: " + subject
        + "\r\nDate: Tue, 4 Mar 2025 10:00:00 +0100\r\nMessage-ID: <" + subject
        + "@example.org>\r\nMIME-Version: 1.0\r\nContent-Type: " + contentType + "\r\n\r\n";
}

// HTML with an inline picture by content id, its plain alternative, and a PDF attachment.
std::string withAttachments()
{
    // The parts nest as mixed(related(alternative(plain, html), picture), pdf), and each inner
    // boundary is closed before the outer one goes on. The Content-ID has to equal the address
    // after "cid:" in the HTML, or the picture is not found. Plain text and HTML say the same
    // sentence, so it is the logo element that shows the HTML was chosen.
    return headers("Offert", "multipart/mixed; boundary=\"mixed\"") + "--mixed\r\n"
        + "Content-Type: multipart/related; boundary=\"related\"\r\n\r\n--related\r\n"
        + "Content-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n--alt\r\n"
        + "Content-Type: text/plain; charset=utf-8\r\n\r\nHär kommer offerten.\r\n--alt\r\n"
        + "Content-Type: text/html; charset=utf-8\r\n\r\n"
        + "<html><body><p>H&auml;r kommer offerten.</p><img id=\"logo\" src=\"cid:logo@example.org\"></body></html>\r\n"
        + "--alt--\r\n--related\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n"
        + "Content-ID: <logo@example.org>\r\nContent-Disposition: inline; filename=\"logo.png\"\r\n\r\n"
        + base64Lines(picture()) + "--related--\r\n--mixed\r\n"
        + "Content-Type: application/pdf; name=\"offert.pdf\"\r\nContent-Transfer-Encoding: base64\r\n"
        + "Content-Disposition: attachment; filename=\"offert.pdf\"\r\n\r\n"
        + base64Lines(QByteArray::fromStdString(pdfBytes)) + "--mixed--\r\n";
}

// HTML without a plain alternative, with two pictures that exist only at remote addresses, which
// gives the privacy banner something to report.
std::string newsletter()
{
    return headers("Veckobrev", "text/html; charset=utf-8")
        + "<html><body><h1>Veckans nyheter</h1><p>Allt som h&auml;nt i veckan.</p>"
          "<img src=\"https://images.example.org/banner.png\" width=\"600\" height=\"200\">"
          "<img src=\"https://track.example.org/open.gif\" width=\"1\" height=\"1\"></body></html>\r\n";
}

// Has no HTML part, so the reader has to present it as plain text.
std::string plainText()
{
    return headers("Lunch", "text/plain; charset=utf-8")
        + "Hej Anna,\r\n\r\nSka vi äta lunch på torsdag?\r\n\r\nHälsningar\r\nBo\r\n";
}

// The display, the servers, the data folder and the application, made once for the program in the
// order the application needs them.
class Application : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Points the XDG folders into the temporary directory, so the application's files stay
        // apart from those of the user running the tests. This is done before anything that could
        // read the variables is made.
        for (const auto& [variable, sub] : {std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_CACHE_HOME", "cache"},
                 std::pair{"XDG_CONFIG_HOME", "config"}}) {
            const std::filesystem::path path = home.path() / sub;
            std::filesystem::create_directories(path);
            setenv(variable, path.c_str(), 1);
        }
        // The mails are in the INBOX before the account is added, so the first sync already finds
        // them.
        servers = std::make_unique<testing::MailServers>(testing::MailServers::Keyring::privateSession);
        servers->dovecot().saveAll("INBOX", {withAttachments(), newsletter(), plainText()});
        // The servers' CA, trusted as a user trusts a private one.
        setenv("SSL_CERT_FILE", servers->dovecot().caFile().c_str(), 1);
        // A folder in which this set-up puts no certificates, so the CA file above remains the
        // source of trust.
        setenv("SSL_CERT_DIR", home.path().c_str(), 1);

        // QApplication connects to the display in its constructor, so the display must be running
        // and selected first.
        display = std::make_unique<testing::XvfbDisplay>();
        display->useForThisProcess();
        // Qt WebEngine wants custom URL schemes registered before the application object is made.
        ReaderSchemes::registerAll();
        application = std::make_unique<QApplication>(argc, argv);
        // Set before the model is made, so whatever reads the names during start-up finds them.
        QApplication::setOrganizationName(QStringLiteral("app.corvane"));
        QApplication::setApplicationName(QStringLiteral("Corvane"));
        Translations::install(*application, QLocale(QLocale::English));

        model = std::make_unique<AppModel>(AppEnvironment::system());
        model->start();
        // SetUpTestSuite() asserts that mail() is there before it adds the account.
        testing::processEventsUntil([&] { return model->context().mail() != nullptr; });
        windows = std::make_unique<ApplicationWindows>(*model, [] {});
        // A fixed size, so the screenshots do not depend on a default window size.
        windows->mainWindow().resize(1400, 820);
        windows->mainWindow().show();
    }

    // Undoes SetUp() in reverse. The windows refer to the model, widgets must be gone before
    // QApplication, and QApplication needs its display until the end. Events still pending are
    // handled while there is an application to deliver them.
    void TearDown() override
    {
        windows.reset();
        model.reset();
        testing::processPendingEvents();
        application.reset();
        display.reset();
        servers.reset();
    }

    testing::TemporaryDirectory home;
    std::unique_ptr<testing::MailServers> servers;
    std::unique_ptr<testing::XvfbDisplay> display;
    std::unique_ptr<QApplication> application;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ApplicationWindows> windows;

private:
    // QApplication keeps references to argc and argv for its whole life, so they are members and
    // not locals of SetUp().
    int argc = 1;
    char name[20] = "reader-e2e-tests";
    char* argv[2] = {name, nullptr};
};

// Registered during static initialisation, before main(). GoogleTest owns the object and deletes
// it, so this pointer is only for access; the servers, model and windows are null until SetUp()
// has run.
Application* const app = static_cast<Application*>(::testing::AddGlobalTestEnvironment(new Application));

class ReaderE2ETest : public ::testing::Test {
protected:
    // Runs once for the suite, so both tests work with the same account and the same synced mail.
    static void SetUpTestSuite()
    {
        ASSERT_NE(app->model->context().mail(), nullptr);
        std::optional<AsyncResult<Account>> added;
        app->model->context().mail()->addIMAPAccount(app->servers->accountSettings("anna@example.org"),
            app->servers->dovecot().password(), nullptr,
            [&](AsyncResult<Account> answer) { added.emplace(std::move(answer)); });
        ASSERT_TRUE(testing::processEventsUntil([&] { return added.has_value(); }, 60s));
        ASSERT_TRUE(added->succeeded());
        accountId = added->value().id.value_or(0);
        // The message's row in the local database is the sign that sync has delivered it.
        ASSERT_TRUE(testing::processEventsUntil([] { return messageId("Lunch").has_value(); }, 60s));
    }

    // Reads the local database directly and gives nullopt while there is no such row, which makes
    // it usable as a polling condition. Parameters count from 1 and columns from 0.
    static std::optional<std::int64_t> messageId(const std::string& subject)
    {
        const MailStore* store = app->model->context().state().store();
        return store->database()->reader().read([&](Connection& db) -> std::optional<std::int64_t> {
            Statement statement = db.prepare("SELECT id FROM message WHERE subject = ?");
            statement.bind(1, subject);
            if (!statement.step()) {
                return std::nullopt;
            }
            return statement.columnInt64(0);
        });
    }

    static ReaderView& reader() { return *app->windows->mainWindow().findChild<ReaderView*>(); }

    // Selects the message in the window and waits until the reader shows `content` for it.
    static void select(const std::string& subject, BodyPresentation::Content content)
    {
        const std::optional<std::int64_t> id = messageId(subject);
        ASSERT_TRUE(id);
        app->model->list().setSelectedMessageId(*id);
        const ReaderSession& session = app->model->readerSession();
        ASSERT_TRUE(testing::processEventsUntil(
            [&] {
                // The id check matters when one HTML message follows another: after "Offert",
                // selecting "Veckobrev" could otherwise pass at once on the detail and HTML body
                // still shown for "Offert".
                return session.detail() && session.detail()->message.id == id && session.rendered()
                    && reader().body()->content() == content;
            },
            30s))
            << subject << " shows " << static_cast<int>(reader().body()->content());
    }

    // Runs script in the shown message's page and waits for its answer.
    static QVariant evaluate(const QString& script)
    {
        // runJavaScript() answers later through its callback, so events are processed until the
        // optional is filled. On a timeout the result is an invalid QVariant, whose toBool() is
        // false, so a caller that polls simply tries again.
        std::optional<QVariant> answer;
        reader().body()->webView()->webView()->page()->runJavaScript(
            script, QWebEngineScript::ApplicationWorld, [&](const QVariant& value) { answer = value; });
        EXPECT_TRUE(testing::processEventsUntil([&] { return answer.has_value(); }, 20s));
        return answer.value_or(QVariant());
    }

    // The wait's condition is never true, so it lasts the full 1500 ms.
    static void saveShot(const char* name)
    {
        // Let the web view paint what it loaded.
        testing::processEventsUntil([] { return false; }, 1500ms);
        const QImage shot = app->windows->mainWindow().grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(testing::screenshotPath(QLatin1String(name))));
    }

    // Static because the suite's set-up fills it once, while each test gets a fixture object of
    // its own.
    static inline std::int64_t accountId = 0;
};

TEST_F(ReaderE2ETest, ASelectedMessageIsFetchedShownMarkedReadOnTheServerAndItsPDFSaved)
{
    select("Offert", BodyPresentation::Content::html);
    ASSERT_TRUE(testing::processEventsUntil(
        [] {
            // A picture that failed to load has a naturalWidth of 0, so 24 proves that the PNG was
            // fetched and decoded, not just that the element exists.
            return evaluate(QStringLiteral("document.body.innerText.includes('Här kommer offerten.') && "
                                           "document.getElementById('logo').naturalWidth === 24"))
                .toBool();
        },
        30s))
        << "the body text and the inline picture loaded through corvane-cid";
    EXPECT_TRUE(evaluate(QStringLiteral("document.getElementById('logo').src")).toString().startsWith("corvane-cid:"));

    // "open" is the default: the read mark reaches the server through the queue.
    ASSERT_TRUE(testing::processEventsUntil(
        [] {
            // Asks the server itself and not the local database, so the mark must have made the
            // whole way.
            return app->servers->dovecot()
                       .doveadm({"fetch", "-u", app->servers->dovecot().user(), "flags", "mailbox", "INBOX", "subject",
                           "Offert"})
                       .find("\\Seen")
                != std::string::npos;
        },
        30s));

    const ReaderSession& session = app->model->readerSession();
    // The list can fill after the body is shown, so it is awaited separately.
    ASSERT_TRUE(testing::processEventsUntil([&] { return !session.attachments().empty(); }));
    ASSERT_EQ(session.attachments().size(), 1u) << "the inline picture is no file attachment";
    const Attachment pdf = session.attachments().front();
    EXPECT_EQ(pdf.filename, "offert.pdf");
    const std::filesystem::path target = app->home.path() / "offert.pdf";
    bool saved = false;
    // Connected before save() so that the signal cannot be missed. A file saved under another path
    // leaves the flag false, and the wait below then fails.
    QObject::connect(&app->model->attachmentOpening(), &AttachmentOpening::saved, app->application.get(),
        [&](const std::filesystem::path& file) { saved = file == target; });
    app->model->attachmentOpening().save(pdf, accountId, target);
    ASSERT_TRUE(testing::processEventsUntil([&] { return saved; }, 30s));
    std::ifstream in(target, std::ios::binary);
    // Compares every byte, which covers the base64 decoding as well as the writing.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), pdfBytes);
    EXPECT_FALSE(app->model->attachmentOpening().failed());
    saveShot("reader-attachments");
}

TEST_F(ReaderE2ETest, ScreenshotsOfANewsletterWithRemoteImagesBlockedAndOfPlainText)
{
    select("Veckobrev", BodyPresentation::Content::html);
    ASSERT_TRUE(testing::processEventsUntil(
        [] { return evaluate(QStringLiteral("document.body.innerText.includes('Veckans nyheter')")).toBool(); }, 30s));
    // Several widgets may carry this name, so one visible banner among them is enough.
    const QList<QWidget*> banners = reader().findChildren<QWidget*>(QStringLiteral("privacyBanner"));
    EXPECT_TRUE(std::ranges::any_of(banners, [](const QWidget* banner) { return banner->isVisible(); }))
        << "the privacy banner tells what was blocked";
    saveShot("reader-newsletter");

    // Needs no script check, since select() has already waited for the plain-text body.
    select("Lunch", BodyPresentation::Content::plainText);
    saveShot("reader-plain");
}

}  // namespace
}  // namespace corvane

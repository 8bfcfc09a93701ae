// The attachment library in the main window over a started model with two seeded accounts: the
// listing, the filters, the detail of an image and of a PDF with its preview read from the
// quarantined copy, the multi-selection and its save into a chosen folder, the save banner, and
// screenshots of each.
#include "App/AppModel.h"
#include "App/Attachments/AttachmentListModel.h"
#include "App/Translations.h"
#include "FakeEngine.h"
#include "QtEventLoop.h"
#include "Screenshot.h"
#include "StartedModel.h"
#include "TestPaths.h"
#include "Storage/AttachmentStore.h"
#include "Storage/ReaderStore.h"
#include "Views/Attachments/AttachmentDetailView.h"
#include "Views/Attachments/AttachmentLibraryView.h"
#include "Views/Attachments/AttachmentRowDelegate.h"
#include "Views/Attachments/DownloadFolder.h"
#include "Views/Attachments/SaveJobBanner.h"
#include "Views/MainWindow.h"
#include "Views/Reader/AttachmentPreview.h"
#include "Views/Reader/RoundedPanel.h"
#include "WidgetLookup.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFileDialog>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPdfWriter>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;
using Part = GmailMapping::AttachmentInfo;

// Makes a one-page A5 document with a dark blue band across its top third; the preview test
// samples a pixel in that band, so moving it breaks that check.
std::string pdfBytes()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the painter and then the writer, which completes the document.
        // Bytes taken before that would lack the end of the file.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A5));
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, writer.width(), writer.height() / 3), Qt::darkBlue);
        painter.setFont(QFont(QStringLiteral("Sans"), 28));
        painter.drawText(QRect(0, writer.height() / 2, writer.width(), writer.height() / 4), Qt::AlignCenter,
            QStringLiteral("Kvartalsrapport"));
    }
    return bytes.toStdString();
}

// Makes a 240 by 160 image with a yellow field inset 40 pixels on each side: 40 + 160 leaves 40
// across, 40 + 80 leaves 40 down.
std::string pngBytes()
{
    QImage image(240, 160, QImage::Format_RGB32);
    image.fill(QColor(0x2e, 0x8b, 0x57));
    QPainter painter(&image);
    painter.fillRect(40, 40, 160, 80, QColor(0xf4, 0xd0, 0x3f));
    // Ends the painting before the image is encoded below.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Reads in binary so that the bytes can be compared exactly. A file that cannot be opened gives an
// empty string, not an error.
std::string contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Sets an environment variable for its own lifetime.
class EnvironmentOverride {
public:
    // Keeps the old value before setting the new one. The name is held as a pointer, so it must
    // outlive the object, as a string literal does.
    EnvironmentOverride(const char* name, const std::string& value)
        : name_(name)
        , before_(qgetenv(name))
        , wasSet_(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, QByteArray::fromStdString(value));
    }
    // A variable that was unset is removed again, as setting it to an empty value would leave it
    // present. Several overrides in one scope are undone in reverse order.
    ~EnvironmentOverride()
    {
        if (wasSet_) {
            qputenv(name_, before_);
        } else {
            qunsetenv(name_);
        }
    }
    // A copy would put the old value back a second time, perhaps over a later change.
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    const char* name_;
    QByteArray before_;
    bool wasSet_;
};

// Walks through the choices in turn: no folder gives home, an existing Downloads is taken, and a
// configured name wins over Downloads even while its folder is missing, when the answer is home.
TEST(DownloadFolderTest, TheDesktopsDownloadFolderWhenItExistsElseHome)
{
    // Declared before the overrides, so the directory is deleted only after the variables point
    // elsewhere again.
    const TemporaryDirectory home;
    const EnvironmentOverride homeVariable("HOME", home.path().string());
    const EnvironmentOverride config("XDG_CONFIG_HOME", (home.path() / "config").string());
    // Asks anew on each call, which is what lets the steps below change the folders between
    // checks.
    const auto proposed = [] { return fs::path(DownloadFolder::proposed().toStdString()); };
    EXPECT_EQ(proposed(), home.path()) << "no download folder";
    fs::create_directories(home.path() / "Downloads");
    EXPECT_EQ(proposed(), home.path() / "Downloads");
    // The user's own name for it, as xdg-user-dirs writes it.
    fs::create_directories(home.path() / "config");
    // The two escaped bytes are the letter ä in UTF-8. The stream is a temporary that closes at
    // the end of the statement, so the file is complete before it is read.
    std::ofstream(home.path() / "config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/H\xC3\xA4mtningar\"\n";
    EXPECT_EQ(proposed(), home.path()) << "named but missing";
    fs::create_directories(home.path() / "H\xC3\xA4mtningar");
    EXPECT_EQ(proposed(), home.path() / "H\xC3\xA4mtningar");
}

// Holds four downloaded attachments, two in each account, on messages one to four days old. The
// ages fix the listing order, and the shared name report.pdf lets the save test run into a name
// clash.
class AttachmentLibraryViewTest : public StartedModel {
protected:
    void SetUp() override
    {
        // Dates, sizes and plural forms are compared as English text, so both the locale and the
        // translations are fixed before the model starts.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Translations::install(*QCoreApplication::instance(), QLocale(QLocale::English));
        // Both accounts get the same engine, so its list of calls covers the two together. The
        // cache name ends up as a folder inside the fixture's own directory.
        startModel({.buildEngine = [this](const ProviderEngines::Request&) { return engine; },
            .attachmentCache = "cache"});
        work = addAccount("anna@example.org", AccountKind::gmail, "teal");
        home = addAccount("anna.home@example.net", AccountKind::gmail, "orange");
        const std::int64_t workInbox = addMailbox(work, "INBOX", MailboxRole::inbox);
        const std::int64_t homeInbox = addMailbox(home, "INBOX", MailboxRole::inbox);
        pdf = attach(work, workInbox, "Q3 figures", "Bo Ek", "bo@example.org", 1, "report.pdf", "application/pdf",
            pdfFile);
        // The empty sender name is deliberate input for the detail view, which then shows the bare
        // address.
        image = attach(home, homeInbox, "Holiday", "", "eva@example.net", 2, "beach.png", "image/png", pngBytes());
        // Same name and type as the first PDF but other bytes, so a saved file can be told from
        // its namesake by content.
        second = attach(home, homeInbox, "", "Bo Ek", "bo@example.org", 3, "report.pdf", "application/pdf",
            "%PDF-1.4 second copy");
        script = attach(work, workInbox, "Tools", "Bo Ek", "bo@example.org", 4, "install.sh",
            "application/x-sh", "echo hi");
        settle();
    }

    void TearDown() override
    {
        // The window stands on the model and goes first; the library and detail pointers are dead
        // from here on.
        window.reset();
        StartedModel::TearDown();
    }

    // A message dated `daysAgo` before now with one stored attachment; answers the attachment's id.
    std::int64_t attach(std::int64_t account, std::int64_t mailbox, const std::string& subject,
        const std::string& name, const std::string& address, int daysAgo, const std::string& filename,
        const std::string& mimeType, const std::string& bytes)
    {
        // The callback sets the fields before the message is stored. Age is taken from the model's
        // clock, so the order does not depend on the real date.
        const std::int64_t message = addMessage(account, mailbox, [&](Message& stored) {
            stored.subject = subject;
            stored.fromName = name;
            stored.fromAddr = address;
            stored.date = clock->now() - std::chrono::days(daysAgo);
        });
        AttachmentStore(*store).saveAttachmentInfo(message,
            {Part{.partId = "2", .filename = filename, .mimeType = mimeType, .size = static_cast<std::int64_t>(bytes.size())}});
        // The message has just this one attachment, so the first is the one saved above; at()
        // throws if none was stored.
        const Attachment attachment = AttachmentStore(*store).visibleAttachments({message}).at(0);
        // Storing the bytes is what makes the attachment count as downloaded. The download mark's
        // test leaves this step out.
        ReaderStore(*store).saveAttachmentData(*attachment.id, toBytes(bytes));
        return *attachment.id;
    }

    // Opens the window with the library chosen and waits for its listing. It expects exactly four
    // attachments, so a test that needs a fifth has to add it afterwards.
    MainWindow& showLibrary()
    {
        window = std::make_unique<MainWindow>(*model);
        window->resize(1280, 760);
        window->show();
        model->list().setSelection(MailboxSelection::attachments());
        settle();
        library = window->findChild<AttachmentLibraryView*>();
        detail = window->findChild<AttachmentDetailView*>();
        // A method that returns a value cannot use ASSERT, which returns nothing, so a miss is
        // only recorded here.
        EXPECT_TRUE(library && detail);
        EXPECT_TRUE(processEventsUntil([&] { return library->items().size() == 4; }));
        return *window;
    }

    // Replaces the selection with the given ids. Ids that are not listed are passed over silently,
    // which is why tests check the resulting size where it matters.
    void select(const std::vector<std::int64_t>& ids)
    {
        QListView* list = library->list();
        list->clearSelection();
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            // Relies on row n of the list being item n of the library.
            if (std::count(ids.begin(), ids.end(), library->items()[static_cast<std::size_t>(row)].id())) {
                // The Select flag adds to what is already chosen, so several rows can be picked
                // one after another.
                list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select);
            }
        }
        processPendingEvents();
    }

    // Keeps the listing's order, so a comparison checks the sorting as well as the filter.
    std::vector<std::int64_t> listedIds() const
    {
        std::vector<std::int64_t> ids;
        for (const AttachmentItem& item : library->items()) {
            ids.push_back(item.id());
        }
        return ids;
    }

    // Made with the fixture, so a test can script it before the window opens and work begins.
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    // Built once and kept, because the stored copy is compared with it byte for byte and a second
    // run of the writer need not give the same bytes.
    const std::string pdfFile = pdfBytes();
    std::int64_t work = 0;
    std::int64_t home = 0;
    std::int64_t pdf = 0;
    std::int64_t image = 0;
    std::int64_t second = 0;
    std::int64_t script = 0;
    std::unique_ptr<MainWindow> window;
    // Owned by the window and filled in by showLibrary; null until then.
    AttachmentLibraryView* library = nullptr;
    AttachmentDetailView* detail = nullptr;
};

TEST_F(AttachmentLibraryViewTest, TheLibraryListsEveryAccountsAttachmentsAndItsMenusFilterThem)
{
    MainWindow& main = showLibrary();
    EXPECT_TRUE(shown(library));
    EXPECT_EQ(listedIds(), (std::vector<std::int64_t>{pdf, image, second, script})) << "newest message first";
    EXPECT_EQ(child<QLabel>(*library, "attachmentsCount")->text(), QStringLiteral("4 attachments"));
    EXPECT_TRUE(shown(child<QComboBox>(*library, "accountMenu"))) << "two accounts";
    EXPECT_TRUE(shown(child<QWidget>(*detail, "attachmentNoSelection")));

    // Picks an entry as a user would. setCurrentIndex alone does not emit activated, so the signal
    // is sent by hand. The ASSERT leaves only the lambda.
    const auto choose = [&](const char* menu, const QString& text) {
        auto* box = child<QComboBox>(*library, menu);
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    };
    // The senders arrive after the listing. More than two entries means that both senders have
    // joined the menu's first entry.
    ASSERT_TRUE(processEventsUntil([&] { return child<QComboBox>(*library, "senderMenu")->count() > 2; }));
    choose("kindMenu", QStringLiteral("PDF"));
    EXPECT_TRUE(processEventsUntil([&] { return listedIds() == std::vector<std::int64_t>{pdf, second}; }));
    // The filters add up: PDF leaves two files, and the home account then leaves only the second.
    choose("accountMenu", QStringLiteral("anna.home@example.net"));
    EXPECT_TRUE(processEventsUntil([&] { return listedIds() == std::vector<std::int64_t>{second}; }));
    EXPECT_EQ(child<QLabel>(*library, "attachmentsCount")->text(), QStringLiteral("1 attachment"));
    choose("dateMenu", QStringLiteral("Past week"));
    // The figure counts the sender's attachments in the whole library, here pdf, second and
    // script, although the listing is down to one. The date choice removes nothing, as the oldest
    // message is four days old.
    choose("senderMenu", QStringLiteral("Bo Ek (3)"));
    EXPECT_TRUE(processEventsUntil([&] { return listedIds() == std::vector<std::int64_t>{second}; }));
    saveShot(main, "attachment-library-filters");

    // The search field filters too; a wildcard in it matches only itself.
    model->list().setSearchText(QStringLiteral("%"));
    EXPECT_TRUE(processEventsUntil([&] { return library->items().empty(); }));
    EXPECT_EQ(child<QLabel>(*library, "attachmentsEmptyTitle")->text(), QStringLiteral("No Matching Attachments"));
    EXPECT_TRUE(shown(child<QWidget>(*library, "attachmentsEmpty")));

    // Switching to the messages leaves the library's search behind; coming back starts with every
    // menu at its first entry and leaves the messages' search behind.
    model->list().setSelection(MailboxSelection::unifiedInbox());
    settle();
    // The library's search must not carry over to the messages, and the check after the switch
    // back tests the opposite direction.
    EXPECT_EQ(model->list().searchText(), QString());
    model->list().setSearchText(QStringLiteral("Subject"));
    model->list().setSelection(MailboxSelection::attachments());
    EXPECT_EQ(model->list().searchText(), QString());
    EXPECT_TRUE(processEventsUntil([&] { return library->items().size() == 4; }));
    EXPECT_EQ(library->filters(), LibraryFilters{});

    // The library's choice goes with either switch.
    select({pdf, second});
    ASSERT_EQ(library->selectedItems().size(), 2u);
    model->list().setSelection(MailboxSelection::unifiedInbox());
    settle();
    EXPECT_TRUE(library->selectedItems().empty());
    model->list().setSelection(MailboxSelection::attachments());
    EXPECT_TRUE(processEventsUntil([&] { return library->items().size() == 4; }));
    EXPECT_TRUE(library->selectedItems().empty());
    EXPECT_TRUE(detail->selected().empty());
}

// Indexing asks one account after the other. Leaving during the first call must cancel it and keep
// the second account from being asked.
TEST_F(AttachmentLibraryViewTest, LeavingTheLibraryStopsItsIndexingAndComingBackRunsItAgain)
{
    // Counts by prefix, since a recorded call goes on with further text after its name.
    const auto indexCalls = [&] {
        const std::vector<std::string> calls = engine->calls();
        return std::count_if(calls.begin(), calls.end(),
            [](const std::string& call) { return call.starts_with("indexAttachments"); });
    };
    // Must be scripted before the window opens, because showing the library starts the indexing.
    // The call hangs until its stop token is set. The lambda has no return statement, so it relies
    // on waitUntilStopped not returning normally.
    engine->script.indexAttachments.then(
        [](std::stop_token stop) -> std::int64_t { FakeEngine::waitUntilStopped(stop); });
    showLibrary();
    ASSERT_TRUE(processEventsUntil([&] { return indexCalls() == 1; }));
    EXPECT_EQ(model->attachmentLibrary().indexing(), AttachmentIndexing::running);

    model->list().setSelection(MailboxSelection::unifiedInbox());
    settle();
    // The state is idle as soon as the library is left, even if the cancelled call is still on its
    // way out.
    ASSERT_EQ(model->attachmentLibrary().indexing(), AttachmentIndexing::idle);
    // Returns once the call in flight has been cancelled.
    model->attachmentLibrary().waitForWork();
    EXPECT_EQ(indexCalls(), 1) << "the other account is not asked once the library is left";

    // Both accounts are asked again; with nothing left to fetch the run ends.
    model->list().setSelection(MailboxSelection::attachments());
    // One call from the first visit and one for each of the two accounts now make three.
    EXPECT_TRUE(processEventsUntil([&] {
        return indexCalls() == 3 && model->attachmentLibrary().indexing() == AttachmentIndexing::idle;
    }));
}

TEST_F(AttachmentLibraryViewTest, OneImageAndOnePdfAreDescribedAndPreviewedFromTheirQuarantinedCopies)
{
    MainWindow& main = showLibrary();
    select({image});
    ASSERT_EQ(detail->selected().size(), 1u);
    EXPECT_EQ(child<QLabel>(*detail, "attachmentName")->text(), QStringLiteral("beach.png"));
    EXPECT_EQ(child<QLabel>(*detail, "attachmentSender")->text(), QStringLiteral("eva@example.net"))
        << "a sender without a name shows the bare address";
    EXPECT_EQ(child<QLabel>(*detail, "attachmentSubject")->text(), QStringLiteral("Holiday"));
    // The warning is absent from the widget tree for a harmless type, not just hidden, so the
    // check is for null.
    EXPECT_EQ(detail->findChild<QWidget*>(QStringLiteral("attachmentRisky")), nullptr);
    saveShot(main, "attachment-library-image-detail");

    select({script});
    EXPECT_NE(detail->findChild<QWidget*>(QStringLiteral("attachmentRisky")), nullptr) << "a shell script is risky";

    select({pdf});
    EXPECT_EQ(child<QLabel>(*detail, "attachmentSender")->text(), QStringLiteral("Bo Ek <bo@example.org>"));
    // The preview is opened by the click but may appear only after the file is ready, hence the
    // wait.
    QTest::mouseClick(child<QPushButton>(*detail, "attachmentQuickLook"), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return detail->preview() != nullptr; }));
    AttachmentPreview* preview = detail->preview();
    EXPECT_EQ(preview->kind(), AttachmentPreview::Kind::pdf);
    auto* view = child<QPdfView>(*preview, "previewPDF");
    ASSERT_TRUE(view && view->document());
    // The document loads on its own time; page count and rendering mean something only once it is
    // ready.
    ASSERT_TRUE(processEventsUntil([&] { return view->document()->status() == QPdfDocument::Status::Ready; }));
    EXPECT_EQ(view->document()->pageCount(), 1);
    EXPECT_EQ(view->pageNavigator()->currentPage(), 0);
    // The first page is drawn: its dark band reaches the preview.
    const QImage page = view->document()->render(0, QSize(200, 280));
    // At a height of 280 the band takes roughly the top third, about 93 pixels, so the point at 20
    // down and halfway across lies well inside it.
    EXPECT_EQ(page.pixelColor(100, 20), QColor(Qt::darkBlue));

    // The copy shown is the quarantined one in the attachment cache: not executable, owner only.
    const std::optional<fs::path>& copy = model->attachmentLibrary().previewFile();
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->string().starts_with((folder.path() / "cache").string()));
    struct stat status {};
    ASSERT_EQ(::stat(copy->c_str(), &status), 0);
    // The mask keeps the permission bits only. 0600 is read and write for the owner, with nothing
    // for group or others and no execute bit.
    EXPECT_EQ(status.st_mode & 0777, 0600);
    EXPECT_EQ(contents(*copy), pdfFile);
    saveShot(main, "attachment-library-pdf-detail");
    saveShot(*preview, "attachment-library-pdf-preview");
    preview->close();
    EXPECT_TRUE(processEventsUntil([&] { return !model->attachmentLibrary().previewFile(); }))
        << "closing the preview lets the next one open";
}

// Both files are called report.pdf and go to one folder, so the save has to rename one of them for
// both to survive.
TEST_F(AttachmentLibraryViewTest, SavingTwoSelectedFilesWritesBothUnderUniqueNamesAndTheBannerSumsUp)
{
    MainWindow& main = showLibrary();
    select({pdf, second});
    ASSERT_EQ(detail->selected().size(), 2u);
    EXPECT_EQ(child<QLabel>(*detail, "attachmentsSelected")->text(), QStringLiteral("2 attachments selected"));
    auto* save = child<QPushButton>(*detail, "attachmentsSaveSelected");
    EXPECT_EQ(save->text(), QStringLiteral("Save 2 Attachments…"));
    saveShot(main, "attachment-library-multi-selection");

    // The folder dialog remembers its last folder in Qt's own settings file, which belongs in the
    // test program's home in the build tree, not in the user's.
    const QString qtSettings = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
    EXPECT_TRUE(qtSettings.startsWith(QString::fromStdString(buildPath("test-homes/app-views-tests/"))))
        << qtSettings.toStdString();
    const fs::path target = folder.path() / "Saved";
    fs::create_directories(target);
    // A home without a download folder: the dialog starts at home, where it can save.
    const EnvironmentOverride home("HOME", folder.path().string());
    const EnvironmentOverride config("XDG_CONFIG_HOME", (folder.path() / "config").string());
    // Answers the folder dialog once it is up.
    bool answered = false;
    QString title;
    QString confirm;
    QString startedIn;
    bool couldSave = false;
    // The click below does not return while the modal dialog is open, so the answer must come from
    // a timer that runs in the dialog's own event loop.
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        // Until the dialog is the active modal widget the cast gives null and the next tick, 20 ms
        // later, tries again. The flag keeps a later tick from answering twice.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || answered) {
            return;
        }
        answered = true;
        title = dialog->windowTitle();
        confirm = dialog->labelText(QFileDialog::Accept);
        startedIn = dialog->directory().absolutePath();
        // Records whether the accept button was enabled in the starting folder, before the path is
        // typed.
        for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
            couldSave = couldSave || (button->text() == qtTrId("attachments.saveAll.choose") && button->isEnabled());
        }
        // The folder typed as a whole path: the dialog's own view of its starting folder may not
        // have caught up with a chosen one yet.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name) {
            name->setText(QString::fromStdString(target.string()));
        }
        // QFileDialog makes accept protected while QDialog has it public. Through the base the
        // call is allowed, and being virtual it still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
    });
    answer.start();
    QTest::mouseClick(save, Qt::LeftButton);
    answer.stop();
    ASSERT_TRUE(answered);
    EXPECT_EQ(title, QStringLiteral("Choose a folder for 2 attachments"));
    EXPECT_EQ(confirm, QStringLiteral("Save Here"));
    EXPECT_EQ(fs::path(startedIn.toStdString()), folder.path());
    EXPECT_TRUE(couldSave);
    const AttachmentSaving::Job* job = model->attachmentSaving().job();
    ASSERT_TRUE(job);
    // Asks for the job again on each pass and waits for the phase that marks the end, as the files
    // are written after the dialog has closed.
    ASSERT_TRUE(processEventsUntil(
        [&] { return std::holds_alternative<AttachmentSaving::Done>(model->attachmentSaving().job()->phase); }));
    processPendingEvents();
    // Sets are enough: an overwritten file would leave one name and one content. The name given to
    // the second file is not fixed by the test.
    std::set<std::string> names;
    std::set<std::string> bytes;
    for (const auto& entry : fs::directory_iterator(target)) {
        names.insert(entry.path().filename().string());
        bytes.insert(contents(entry.path()));
    }
    EXPECT_EQ(names.size(), 2u);
    EXPECT_TRUE(names.contains("report.pdf"));
    EXPECT_EQ(bytes, (std::set<std::string>{pdfFile, "%PDF-1.4 second copy"}));

    auto* banner = window->findChild<SaveJobBanner*>();
    ASSERT_TRUE(banner);
    EXPECT_TRUE(shown(banner));
    // The last word is the name of the target folder.
    EXPECT_EQ(banner->text()->text(), QStringLiteral("Saved 2 files to Saved"));
    // A faint line along the panel's edge sets it off from the window.
    auto* panel = banner->findChild<RoundedPanel*>();
    ASSERT_TRUE(panel);
    const QImage drawn = panel->grab().toImage();
    // Halfway down the panel, clear of its rounded corners, the outermost pixel must be darker
    // than one four pixels further in.
    const int middle = drawn.height() / 2;
    EXPECT_LT(qGray(drawn.pixel(0, middle)), qGray(drawn.pixel(4, middle)));
    EXPECT_TRUE(shown(child<QPushButton>(*banner, "saveJobReveal")));
    EXPECT_TRUE(shown(child<QPushButton>(*banner, "saveJobClose")));
    EXPECT_FALSE(shown(child<QPushButton>(*banner, "saveJobCancel")));
    EXPECT_FALSE(shown(child<QPushButton>(*banner, "saveJobFailuresLink")));
    saveShot(main, "attachment-library-saved-banner");
    // Closing the banner discards the job in the model, not just the widget.
    QTest::mouseClick(child<QPushButton>(*banner, "saveJobClose"), Qt::LeftButton);
    EXPECT_FALSE(model->attachmentSaving().job());
    EXPECT_FALSE(shown(banner));

}

TEST_F(AttachmentLibraryViewTest, HoveringTheDownloadMarkShowsItsHelp)
{
    showLibrary();
    const std::int64_t message = addMessage(work, addMailbox(work, "Later"));
    // Only the description is stored, no bytes, so this attachment is the one that is not
    // downloaded.
    AttachmentStore(*store).saveAttachmentInfo(
        message, {Part{.partId = "2", .filename = "later.pdf", .mimeType = "application/pdf", .size = 10}});
    ASSERT_TRUE(processEventsUntil([&] { return library->items().size() == 5; }));
    int row = 0;
    // Has no bound of its own: it ends because the four seeded items are downloaded and the fifth
    // is not.
    while (library->items()[static_cast<std::size_t>(row)].isDownloaded) {
        ++row;
    }
    QListView* list = library->list();
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    // Sends the tooltip event directly instead of waiting for the hover delay. Positions are in
    // viewport coordinates, as visualRect gives them, so the viewport has to receive the event.
    const auto hover = [&](QPoint at) {
        QHelpEvent event(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
    };
    hover(AttachmentRowDelegate::downloadMark(rect).center());
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Not downloaded yet"));
    // Over the name the help goes (the tip fades out).
    hover(rect.topLeft() + QPoint(60, rect.height() / 2));
    EXPECT_TRUE(processEventsUntil([] { return !QToolTip::isVisible(); }, std::chrono::seconds(3)));
}

// A row's texts, drawn and read aloud, for the cases the marks and the size change.
TEST(AttachmentRowTest, SecondLineAndTheOneAccessibleTextFollowSizeStoredNameAndDownload)
{
    // This test has no fixture to start the application, which the translations need before they
    // can be installed.
    ensureApplication();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Translations::install(*QCoreApplication::instance(), QLocale(QLocale::English));
    struct Case {
        std::string filename;
        std::string mimeType;
        std::int64_t size;
        bool downloaded;
        const char* secondLine;
        const char* accessible;
    };
    // A size of 0 drops the size part from both texts, while 2048 is shown as 2.00 KiB, being 2
    // times 1024. The download mark speaks only in the accessible text.
    const Case cases[] = {
        {"report.pdf", "application/pdf", 0, true, "Bo Ek · 3 Mar 2026", "report.pdf, Bo Ek, 3 Mar 2026"},
        {"report.pdf", "application/pdf", 2'048, false, "Bo Ek · 3 Mar 2026 · 2.00 KiB",
            "report.pdf, Bo Ek, 3 Mar 2026, 2.00 KiB, Not downloaded yet"},
        // The risk follows the stored name, not the name the type adds an extension to.
        {"setup.exe", "application/octet-stream", 10, true, "Bo Ek · 3 Mar 2026 · 10 bytes",
            "setup.exe, This kind of file can run programs. Open it only if you trust the sender., Bo Ek, "
            "3 Mar 2026, 10 bytes"},
        {"installer", "application/x-msdownload", 0, true, "Bo Ek · 3 Mar 2026", "installer.exe, Bo Ek, 3 Mar 2026"},
    };
    for (const Case& row : cases) {
        // Noon UTC keeps the date on 3 March in most time zones, which midnight would not.
        const AttachmentItem item{
            .attachment = Attachment{.filename = row.filename, .mimeType = row.mimeType, .size = row.size},
            .senderName = "Bo Ek",
            .senderAddress = "bo@example.org",
            .date = std::chrono::sys_days(std::chrono::year(2026) / 3 / 3) + std::chrono::hours(12),
            .isDownloaded = row.downloaded};
        EXPECT_EQ(AttachmentRowDelegate::secondLine(item), QString::fromUtf8(row.secondLine)) << row.filename;
        EXPECT_EQ(AttachmentListModel::accessibleText(item), QString::fromUtf8(row.accessible)) << row.filename;
    }
}

}  // namespace
}  // namespace corvane::testing

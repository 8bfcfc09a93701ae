#include "ChildProcess.h"
#include "Compose/ComposeController.h"
#include "Compose/DraftStore.h"
#include "Compose/StoredCompose.h"
#include "ComposeDoubles.h"
#include "MailServers.h"
#include "Platform/Clock.h"
#include "Platform/Crypto.h"
#include "Providers/IMAP/IMAPSync.h"
#include "Storage/AccountStore.h"
#include "Storage/AppDatabase.h"
#include "Storage/MailStore.h"
#include "Sync/ActionRunner.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>

namespace corvane {
namespace {

using namespace std::chrono_literals;

// Reads the received message with Python's email package and prints what a mail program sees:
// the parts with their type, content id, file name and a digest of their bytes, and the texts.
constexpr const char* readMessage = R"(
import email, email.policy, hashlib, sys
message = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
print('type', message.get_content_type())
for part in message.walk():
    if part.is_multipart():
        print('multipart', part.get_content_type())
        continue
    data = part.get_payload(decode=True)
    print('part', part.get_content_type(), part.get('Content-ID', '-'), part.get_filename() or '-',
          hashlib.sha256(data).hexdigest())
    if part.get_content_type() in ('text/plain', 'text/html'):
        print(part.get_content().replace('\r\n', '\n'))
)";

class ComposeSendingE2ETest : public ::testing::Test {
protected:
    // Writes in binary mode so that zero bytes and line ends reach the disk unchanged, which the
    // digest comparison depends on. The temporary stream closes at the end of its statement, so
    // the file is complete when the path is returned.
    std::filesystem::path source(const std::string& name, const std::string& bytes)
    {
        const auto path = folder.path() / "source" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }


    testing::MailServers servers;
    testing::TemporaryDirectory folder;
    std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
    MailStore store{AppDatabase::inMemory(), BlobStore(folder.path() / "blobs"), clock};
};

TEST_F(ComposeSendingE2ETest, ARichDraftWithAnInlineImageAndAPdfArrivesAsAMailProgramReadsIt)
{
    const auto accountId = *AccountStore(store)
                                .save(Account{.kind = AccountKind::imap,
                                    .email = "anna@example.org",
                                    .displayName = "Anna",
                                    .color = "blue",
                                    .createdAt = clock->now()})
                                .id;
    const auto draft = DraftStore(store).createDraft(
        Draft{.accountId = accountId, .fromEmail = "anna@example.org", .fromName = "Anna"});

    // The store adapter, host, scheduler and editor are declared before the controller that uses
    // them, so they outlive it. The scheduler runs on a manual clock, while the store and the
    // drain use the real one.
    StoredCompose composeStore(store);
    testing::RecordingHost host;
    host.dataDirectory = folder.path();
    testing::ManualClock schedulerClock;
    testing::ManualScheduler scheduler(schedulerClock);
    testing::BodyEditor editor;
    const auto controller = ComposeController::open(*draft.id, {composeStore, host, scheduler, *clock});
    ASSERT_TRUE(controller);
    controller->attachEditor(&editor);

    RichBodyBuilder body;
    RichBody::Run bold;
    bold.bold = true;
    body.append("Hej ", {});
    body.append("Bo", bold);
    body.append("!\n", {});
    // The mark covers one paragraph, so it is set again for each item; the link paragraph after
    // the list has no mark and comes out as a plain div. The typed tabs and bullet are list
    // decoration: "\t•\tett" becomes <li>ett</li> in HTML and "• ett" in plain text.
    body.setListItem(true);
    body.append("\t\u2022\tett\n", {});
    body.setListItem(true);
    body.append("\t\u2022\ttv\u00e5\n", {});
    RichBody::Run link;
    // The ampersand shows the escaping: the plain text keeps a=1&b=2, while the href must read
    // a=1&amp;b=2.
    link.link = "https://example.org/rapport?a=1&b=2";
    body.append("Rapporten", link);
    body.append("\n", {});
    editor.document = body.take();

    // The explicit length is needed because the literal contains zero bytes; without it the string
    // would end at the first one, after 8 bytes instead of 24.
    const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x10\0\0\0\x08", 24) + "the picture";
    const std::string pdf = std::string("%PDF-1.4\n%\xe2\xe3\xcf\xd3\nbinary\0bytes\n", 29);
    // The flag selects inline placement: the picture becomes a related part with a content id, the
    // PDF an ordinary attachment. Only the first therefore counts in inlineImages().
    controller->addFiles({source("logo.png", png)}, true);
    controller->addFiles({source("rapport.pdf", pdf)}, false);
    controller->setTo("Bo <bo@example.org>");
    controller->setSubject("Rapport");
    ASSERT_EQ(controller->inlineImages().size(), 1u);
    // The id is not known beforehand, so it is read from the controller and used to check that the
    // img tag and the image part refer to the same one.
    const std::string contentId = *controller->inlineImages().begin()->second.contentId;

    ASSERT_TRUE(controller->send(false)) << controller->errorKey().value_or("");
    ASSERT_EQ(host.queued.size(), 1u);
    auto imap = servers.imapEngine(accountId, store);
    imap->sync({});
    // The drain is given a time 30 seconds ahead of the clock, so a send held back for less than
    // that goes out without the test waiting.
    EXPECT_EQ(ActionRunner::drain(store, accountId, *imap, clock->now() + 30s).completed, 1);
    const auto received = servers.sink().waitForMessages(1, 5s);
    ASSERT_EQ(received.size(), 1u);

    const auto message = folder.path() / "received.eml";
    std::ofstream(message, std::ios::binary) << received[0].content;
    std::ofstream(folder.path() / "read.py") << readMessage;
    testing::ChildProcess reader(
        {"/usr/bin/python3", (folder.path() / "read.py").string(), message.string()}, folder.path() / "read.out");
    // A Python exception ends the script with a non-zero status, so a message the parser cannot
    // handle fails here, with the output shown.
    ASSERT_EQ(reader.wait(30s), 0) << reader.log();
    const std::string seen = reader.log();
    const auto digest = [](const std::string& bytes) { return Crypto::sha256Hex(bytes); };

    // Each fragment is searched for on its own, so their order is not checked. The "-" before
    // rapport.pdf is what the script prints for a missing Content-ID, and [logo.png] takes the
    // picture's place in the plain text. The explicit std::string gives the braced list a single
    // element type, which the loop needs.
    for (const std::string& expected : {std::string("type multipart/mixed"),
             std::string("multipart multipart/alternative"), std::string("multipart multipart/related"),
             std::string("Hej Bo!\n\u2022 ett\n\u2022 tv\u00e5\nRapporten <https://example.org/rapport?a=1&b=2>\n[logo.png]"),
             std::string("<div>Hej <b>Bo</b>!</div><ul><li>ett</li><li>tv\u00e5</li></ul>"),
             std::string("<div><a href=\"https://example.org/rapport?a=1&amp;b=2\">Rapporten</a></div>"),
             "<img src=\"cid:" + contentId + "\"", "part image/png <" + contentId + "> logo.png " + digest(png),
             "part application/pdf - rapport.pdf " + digest(pdf)}) {
        EXPECT_NE(seen.find(expected), std::string::npos) << expected << "\n--- in ---\n" << seen;
    }
}

}  // namespace
}  // namespace corvane

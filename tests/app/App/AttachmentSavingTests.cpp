// The save-all job over a started model with a scripted engine: names that collide, cancelling,
// a folder that cannot be written, and the files it leaves (never executable, quarantined).
#include "App/AppModel.h"
#include "App/Reader/AttachmentSaving.h"
#include "Attachments/AttachmentQuarantine.h"
#include "FakeEngine.h"
#include "Providers/MailServerError.h"
#include "QtEventLoop.h"
#include "StartedModel.h"
#include "Storage/AttachmentStore.h"
#include "Storage/ReaderStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;
using Part = GmailMapping::AttachmentInfo;

// Runs the save-all job of a started model against one fake engine and checks the finished job and
// the files on disk. Tests seed messages with messageWith or addMessage, start the job with a
// target folder, and read the outcome through waitForResult once the phase is Done. The engine's
// recorded calls show what had to be fetched, as opposed to what came from the store. A job stays
// in place after it is done until it is dismissed.
class AttachmentSavingTest : public StartedModel {
protected:
    void SetUp() override
    {
        // Whatever account is asked for gets the same engine, which exists from the fixture's
        // construction on. Tests can therefore script it before any service has requested it.
        startModel({.buildEngine = [this](const ProviderEngines::Request&) { return engine; }});
        account = addAccount("me@example.org", AccountKind::gmail);
        inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    }

    AttachmentSaving& saving() { return model->attachmentSaving(); }

    // A message with these parts; `stored` parts have their bytes in the store ("bytes of NAME").
    std::int64_t messageWith(const std::vector<std::string>& names, bool stored = true, BodyState body = BodyState::full)
    {
        const std::int64_t id = addMessage(account, inbox, [&](Message& message) { message.bodyState = body; });
        std::vector<Part> parts;
        for (const std::string& name : names) {
            // The part id is formed from the size before the insertion, so parts are numbered from
            // "1" in the order of the names.
            parts.push_back(Part{.partId = std::to_string(parts.size() + 1), .filename = name, .mimeType = "text/plain"});
        }
        AttachmentStore(*store).saveAttachmentInfo(id, parts);
        // The bytes are stored under the attachment ids, which exist only after the part lists are
        // saved, so the attachments are read back first. With stored set to false only the part
        // list exists and a save has to fetch the bytes.
        if (stored) {
            for (const Attachment& attachment : AttachmentStore(*store).visibleAttachments({id})) {
                ReaderStore(*store).saveAttachmentData(*attachment.id, toBytes("bytes of " + attachment.filename));
            }
        }
        return id;
    }

    const AttachmentExport::Result& waitForResult()
    {
        EXPECT_TRUE(processEventsUntil([&] {
            return saving().job() && std::holds_alternative<AttachmentSaving::Done>(saving().job()->phase);
        }));
        // The reference points into the job itself, so it is valid only while that job remains.
        // Read the result before calling dismiss.
        return std::get<AttachmentSaving::Done>(saving().job()->phase).result;
    }

    static std::string contents(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    std::int64_t account = 0;
    std::int64_t inbox = 0;
};

// Two messages each hold a report.txt, so the second file has to take the name "report 2.txt" and
// must not overwrite the first. The result lists the files in the order of the messages.
TEST_F(AttachmentSavingTest, SavesEveryFileUnderItsOwnNameQuarantinedAndNeverExecutable)
{
    const fs::path target = folder.path() / "Downloads";
    fs::create_directories(target);
    const std::int64_t first = messageWith({"report.txt"});
    const std::int64_t second = messageWith({"report.txt"});
    ASSERT_TRUE(saving().startSaveAll({first, second}, target));
    // No event is processed between the two starts, so the first job is still there and the second
    // is refused.
    EXPECT_FALSE(saving().startSaveAll({first}, target)) << "a second save while one runs";
    const AttachmentExport::Result& result = waitForResult();
    EXPECT_TRUE(result.failed.empty());
    ASSERT_EQ(result.saved.size(), 2u);
    EXPECT_EQ(result.saved[0].filename(), "report.txt");
    EXPECT_EQ(result.saved[1].filename(), "report 2.txt");
    for (const fs::path& file : result.saved) {
        struct stat status {};
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        // The mask covers the execute bits of owner, group and others: a mode of 0644 gives 0,
        // while 0755 would give 0111 and fail.
        EXPECT_EQ(status.st_mode & 0111, 0u) << file;
        EXPECT_TRUE(AttachmentQuarantine::isQuarantined(file)) << file;
        EXPECT_EQ(contents(file), "bytes of report.txt");
    }
    for (const std::string& call : engine->calls()) {
        EXPECT_FALSE(call.starts_with("fetch")) << "stored bodies and bytes need no server: " << call;
    }
    saving().dismiss();
    EXPECT_EQ(saving().job(), nullptr);
}

TEST_F(AttachmentSavingTest, FetchesMissingBodiesFirstAndListsThoseThatFail)
{
    // A body state of none makes the job ask for the body before it can know the attachments. The
    // scripted error then leaves nothing to save, and the message is listed in the job's
    // unreachable messages. Its empty subject is shown as the translated placeholder.
    engine->script.fetchBody.thenThrow(MailServerError::other("down"));
    const std::int64_t unreachable = addMessage(account, inbox, [](Message& message) {
        message.bodyState = BodyState::none;
        message.subject = "";
    });
    const fs::path target = folder.path() / "out";
    fs::create_directories(target);
    ASSERT_TRUE(saving().startSaveAll({unreachable}, target));
    const AttachmentExport::Result& result = waitForResult();
    EXPECT_TRUE(result.saved.empty());
    ASSERT_EQ(saving().job()->unreachableMessages.size(), 1u);
    EXPECT_EQ(saving().job()->unreachableMessages[0], qtTrId("reader.noSubject"));
}

TEST_F(AttachmentSavingTest, AFolderThatCannotBeWrittenFailsEachFile)
{
    // A regular file stands where a parent folder would be needed, so the target cannot be created
    // whatever rights the test runs with. Each attachment gets its own failure, and the job still
    // ends as done and not as cancelled.
    const fs::path notAFolder = folder.path() / "file";
    std::ofstream(notAFolder) << "x";
    const std::int64_t id = messageWith({"a.txt", "b.txt"});
    ASSERT_TRUE(saving().startSaveAll({id}, notAFolder / "inside"));
    const AttachmentExport::Result& result = waitForResult();
    EXPECT_TRUE(result.saved.empty());
    ASSERT_EQ(result.failed.size(), 2u);
    EXPECT_EQ(result.failed[0].filename, "a.txt");
    EXPECT_FALSE(result.cancelled);
}

TEST_F(AttachmentSavingTest, CancellingStopsBeforeTheNextFile)
{
    const fs::path target = folder.path() / "out";
    fs::create_directories(target);
    // The first fetch hangs until the job's stop token fires, which holds the job at slow.txt. The
    // parts are seeded without bytes, as stored ones would never reach this script.
    engine->script.fetchAttachment.then([](std::stop_token stop) -> Bytes { FakeEngine::waitUntilStopped(stop); });
    const std::int64_t id = messageWith({"slow.txt", "never.txt"}, false);
    ASSERT_TRUE(saving().startSaveAll({id}, target));
    ASSERT_TRUE(processEventsUntil([&] {
        return std::ranges::any_of(engine->calls(), [](const std::string& call) { return call.starts_with("fetch"); });
    }));
    // Dismissing removes a finished job only. It is tried here while the fetch hangs, and the job
    // has to survive it so that cancel still has something to stop.
    saving().dismiss();
    EXPECT_NE(saving().job(), nullptr) << "a running job stays";
    saving().cancel();
    const AttachmentExport::Result& result = waitForResult();
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.saved.empty());
    // One fetch in all means that the job did not go on to never.txt after the stop.
    EXPECT_EQ(std::ranges::count_if(engine->calls(), [](const std::string& call) { return call.starts_with("fetch"); }), 1);
    EXPECT_TRUE(fs::is_empty(target)) << "no temporary file is left";
}

}  // namespace
}  // namespace corvane::testing

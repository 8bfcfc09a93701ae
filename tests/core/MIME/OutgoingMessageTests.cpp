/*
 * Follows an outgoing message from its fields to stored JSON and back, and on through a row of the
 * send queue. Two sample messages, one with everything set and one with only the required fields,
 * feed most of the tests, so a change to either affects several of them. The JSON tests fix key
 * names, the date format and which keys may be missing, since stored text must stay readable. The
 * remaining tests cover recipients, equality, loading attachment bytes and new message ids.
 */
#include "Coding/StoredForms.h"
#include "MIME/OutgoingError.h"
#include "MIME/OutgoingMessage.h"
#include "Storage/MailStore.h"
#include "Queue/QueueStore.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono;
using MIME::OutgoingAttachment;
using MIME::OutgoingError;
using MIME::OutgoingMessage;
using nlohmann::json;

// Every field present, scheduled and provider-held, with an attachment of each form.
OutgoingMessage fullMessage()
{
    // The values are chosen to show differences that are easily lost: an absent name beside an
    // empty one, the same address in to and bcc, a date with microseconds, and bytes with a NUL,
    // which need the explicit length of 6. Other tests rely on these details.
    return OutgoingMessage{
        .from = {.name = "Åsa Berg", .address = "asa@example.se"},
        .to = {{.name = std::nullopt, .address = "bo@example.com"}, {.name = "", .address = "cy@example.com"}},
        .cc = {{.name = "Dag", .address = "dag@example.com"}},
        .bcc = {{.name = std::nullopt, .address = "bo@example.com"}},
        .subject = "Kvartalsrapport",
        .body = "Hej!\nSe bilagan.",
        .htmlBody = "<p>Hej!</p><img src=\"cid:logo@corvane\">",
        .attachments = {{.filename = "rapport.pdf",
                            .mimeType = "application/pdf",
                            .contentId = std::nullopt,
                            .path = "/tmp/rapport.pdf",
                            .data = std::nullopt},
            {.filename = "logo.png",
                .mimeType = "image/png",
                .contentId = "logo@corvane",
                .path = std::nullopt,
                .data = toBytes(std::string("\x89PNG\0\xff", 6))}},
        .inReplyTo = "<parent@example.com>",
        .references = "<root@example.com> <parent@example.com>",
        .date = sys_days{2026y / 2 / 14} + 8h + 30min + 15s + 123456us,
        .messageId = "<id@example.se>",
        .draftId = 42,
        .scheduledAt = sys_days{2026y / 2 / 15} + 7h,
        .providerScheduled = false,
    };
}

// Only what is always written.
OutgoingMessage bareMessage()
{
    // The members left out keep their defaults: empty lists and absent optionals.
    return OutgoingMessage{.from = {.address = "asa@example.se"},
        .subject = "",
        .body = "",
        .date = sys_days{2001y / 1 / 1},
        .messageId = "<m@example.se>"};
}

json encoded(const OutgoingMessage& message)
{
    return JsonCoding<OutgoingMessage>::encode(message);
}

OutgoingMessage decoded(const std::string& text)
{
    // The text is parsed again, so the tests see what survives writing and not just the JSON
    // object in memory.
    return JsonCoding<OutgoingMessage>::decode(json::parse(text));
}

TEST(OutgoingMessageJson, RoundTripsEveryFieldThroughTheStoredText)
{
    for (const OutgoingMessage& message : {fullMessage(), bareMessage()}) {
        // Going through the stored text also catches a loss in how numbers are written, such as
        // the fraction of the date.
        const std::string text = StoredForms::writeJson(encoded(message));
        EXPECT_EQ(decoded(text), message) << text;
    }
}

TEST(OutgoingMessageJson, WritesTheStoredKeysAndLeavesAbsentOptionalsOut)
{
    const json full = encoded(fullMessage());
    EXPECT_EQ(full.at("from"), json::parse(R"({"name":"Åsa Berg","address":"asa@example.se"})"));
    // An absent name has no key while an empty name is written as "", so the two stay apart when
    // read back.
    EXPECT_EQ(full.at("to"), json::parse(R"([{"address":"bo@example.com"},{"name":"","address":"cy@example.com"}])"));
    EXPECT_EQ(full.at("draftId"), 42);
    // False is written out; only an absent value loses its key.
    EXPECT_EQ(full.at("providerScheduled"), false);
    EXPECT_EQ(full.at("inReplyTo"), "<parent@example.com>");
    EXPECT_EQ(full.at("attachments").at(0),
        json::parse(R"({"filename":"rapport.pdf","mimeType":"application/pdf","path":"/tmp/rapport.pdf"})"));
    // The six bytes 89 50 4E 47 00 FF become eight base64 characters without padding. The bytes
    // after the NUL must be there too.
    EXPECT_EQ(full.at("attachments").at(1),
        json::parse(R"({"filename":"logo.png","mimeType":"image/png","contentId":"logo@corvane","data":"iVBORwD/"})"));

    const json bare = encoded(bareMessage());
    std::set<std::string> keys;
    for (const auto& [key, value] : bare.items()) {
        keys.insert(key);
    }
    // The lists are written even when empty, unlike the optionals.
    EXPECT_EQ(keys,
        (std::set<std::string>{"from", "to", "cc", "bcc", "subject", "body", "attachments", "date", "messageId"}));
    EXPECT_EQ(bare.at("to"), json::array());
    EXPECT_EQ(bare.at("attachments"), json::array());
}

TEST(OutgoingMessageJson, DatesAreSecondsSinceTheStartOf2001WithTheirFraction)
{
    OutgoingMessage message = bareMessage();
    // One day and 1.5 seconds after the start of 2001 is 86400 + 1.5 = 86401.5.
    message.date = sys_days{2001y / 1 / 2} + 1500ms;
    // Noon on the day before the start of 2001 is 12 hours early, so the stored number is
    // negative: -43200.
    message.scheduledAt = sys_days{2000y / 12 / 31} + 12h;
    const json object = encoded(message);
    ASSERT_TRUE(object.at("date").is_number());
    EXPECT_DOUBLE_EQ(object.at("date").get<double>(), 86401.5);
    EXPECT_DOUBLE_EQ(object.at("scheduledAt").get<double>(), -43200.0);

    // This date is about 793 million seconds after 2001, where neighbouring doubles lie roughly
    // 0.12 microseconds apart. The microseconds can be recovered, but only by rounding to the
    // nearest one; cutting off the fraction could give a value one too low.
    message.date = sys_days{2026y / 2 / 14} + 8h + 999999us;
    EXPECT_EQ(decoded(StoredForms::writeJson(encoded(message))).date, message.date);
    EXPECT_EQ(decoded(R"({"from":{"address":"a@b"},"to":[],"cc":[],"bcc":[],"subject":"","body":"",)"
                      R"("date":0,"messageId":"<x@b>"})")
                  .date,
        sys_days{2001y / 1 / 1});
}

TEST(OutgoingMessageJson, ReadsWhatTheFormatAllows)
{
    // The outer braces are left out so that each check below can append keys of its own.
    const std::string required
        = R"("from":{"address":"a@b"},"to":[],"cc":[],"bcc":[],"subject":"S","body":"B","date":1.25,"messageId":"<x@b>")";
    // No attachments key reads as none, and writing it again adds the empty list.
    const OutgoingMessage withoutAttachments = decoded("{" + required + "}");
    EXPECT_TRUE(withoutAttachments.attachments.empty());
    EXPECT_EQ(encoded(withoutAttachments).at("attachments"), json::array());
    // False is present, unlike a missing key; unknown keys are ignored.
    EXPECT_EQ(decoded("{" + required + R"(,"providerScheduled":false,"unknown":1})").providerScheduled, false);
    EXPECT_EQ(decoded("{" + required + "}").providerScheduled, std::nullopt);
    const OutgoingMessage emptyData
        = decoded("{" + required + R"(,"attachments":[{"filename":"a","mimeType":"text/plain","data":""}]})");
    // The size must be asserted before the first element is read, since an EXPECT would go on into
    // an empty vector.
    ASSERT_EQ(emptyData.attachments.size(), 1u);
    // Empty data is present, not absent. That matters when loading, where present data is used and
    // the path is not read.
    EXPECT_EQ(emptyData.attachments[0].data, Bytes{});
}

TEST(OutgoingMessageJson, RefusesAMissingRequiredKeyOrAWrongType)
{
    // Each check starts from a valid object and changes one key, so a throw can only come from
    // that key.
    const json valid = encoded(bareMessage());
    // The attachments key is not in this list, because it may be missing.
    for (const char* key : {"from", "to", "cc", "bcc", "subject", "body", "date", "messageId"}) {
        SCOPED_TRACE(key);
        json missing = valid;
        missing.erase(key);
        EXPECT_THROW(JsonCoding<OutgoingMessage>::decode(missing), JsonCodingError);
    }
    // No value is converted to fit: 1 is not a boolean, "42" is not a number, and null does not
    // pass for a missing string. The checks reach into nested objects too, where an attachment
    // without mimeType or with invalid base64 makes the whole message fail.
    const std::vector<std::pair<const char*, json>> wrong{
        {"date", "2026-02-14"},
        {"scheduledAt", "soon"},
        {"draftId", "42"},
        {"providerScheduled", 1},
        {"to", json::object()},
        {"from", json{{"name", "no address"}}},
        {"attachments", json::array({json{{"filename", "a"}}})},
        {"attachments", json::array({json{{"filename", "a"}, {"mimeType", "b"}, {"data", "not base64!"}}})},
        {"subject", nullptr},
    };
    for (const auto& [key, value] : wrong) {
        SCOPED_TRACE(key);
        json changed = valid;
        changed[key] = value;
        EXPECT_THROW(JsonCoding<OutgoingMessage>::decode(changed), JsonCodingError);
    }
    EXPECT_THROW(JsonCoding<OutgoingMessage>::decode(json::array()), JsonCodingError);
}

TEST(OutgoingMessage, AllRecipientsKeepsOrderAndDuplicates)
{
    const std::vector<EmailAddress> expected{{std::nullopt, "bo@example.com"}, {"", "cy@example.com"},
        {"Dag", "dag@example.com"}, {std::nullopt, "bo@example.com"}};
    EXPECT_EQ(fullMessage().allRecipients(), expected);
}

TEST(OutgoingMessage, EqualityComparesEveryField)
{
    const OutgoingMessage base = fullMessage();
    OutgoingMessage other = base;
    EXPECT_EQ(other, base);
    // The base holds false, so this also checks that false and absent are unequal.
    other.providerScheduled = std::nullopt;
    EXPECT_NE(other, base);
    // The copy is restored first, so that the next difference comes from the content id alone.
    other = base;
    other.attachments[1].contentId = std::nullopt;
    EXPECT_NE(other, base);
    // An attachment is inline when it has a content id; without one it is not.
    EXPECT_FALSE(other.attachments[1].isInline());
    EXPECT_TRUE(base.attachments[1].isInline());
}

TEST(OutgoingAttachment, LoadsCarriedBytesBeforeTheFileAndFailsWithTheRecordsName)
{
    testing::TemporaryDirectory folder;
    const auto file = folder.path() / "bilaga.txt";
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before anything loads it.
    std::ofstream(file, std::ios::binary) << "från fil";

    // The two sources hold different bytes, so the result shows which one was used.
    const OutgoingAttachment both{
        .filename = "a.txt", .mimeType = "text/plain", .path = file.string(), .data = toBytes("bytes")};
    EXPECT_EQ(both.load(), toBytes("bytes"));
    // The path does not exist, so any attempt to read the file instead of returning the empty data
    // would throw.
    const OutgoingAttachment empty{
        .filename = "a.txt", .mimeType = "text/plain", .path = "/nonexistent", .data = Bytes{}};
    EXPECT_EQ(empty.load(), Bytes{});
    const OutgoingAttachment fromFile{.filename = "a.txt", .mimeType = "text/plain", .path = file.string()};
    EXPECT_EQ(fromFile.load(), toBytes("från fil"));

    // No path, a missing file and a directory must all end in the same error.
    const std::vector<std::optional<std::string>> unreadable{
        std::nullopt, (folder.path() / "missing.pdf").string(), folder.path().string()};
    for (const auto& path : unreadable) {
        SCOPED_TRACE(path.value_or("no path"));
        const OutgoingAttachment attachment{
            .filename = "Rapport \"Q1\".pdf", .mimeType = "application/pdf", .path = path};
        // A try block is used because the caught error is examined afterwards. Without the
        // explicit failure, a load that returned normally would let the test pass.
        try {
            attachment.load();
            ADD_FAILURE() << "loaded";
        } catch (const OutgoingError& error) {
            // The error carries the file name of the record, not the path that could not be read,
            // and the quotes in it are left unescaped.
            EXPECT_EQ(error, OutgoingError::attachmentMissing("Rapport \"Q1\".pdf"));
            EXPECT_EQ(error.kind(), OutgoingError::Case::attachmentMissing);
        }
    }
}

TEST(OutgoingError, DescribesTheCaseWithTheFileNameInQuotes)
{
    EXPECT_EQ(OutgoingError::attachmentMissing("report.pdf").description(), "attachmentMissing(\"report.pdf\")");
    EXPECT_EQ(OutgoingError::attachmentMissing("report.pdf").filename(), "report.pdf");
    EXPECT_NE(OutgoingError::attachmentMissing("a"), OutgoingError::attachmentMissing("b"));
}

TEST(NewMessageId, TakesTheDomainFromTheLastNonEmptyPieceOfTheAddress)
{
    // The first group is a random (version 4) UUID: the third part starts with 4 and the fourth
    // with 8, 9, a or b. The second group is the domain.
    const std::regex form("<([0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12})@(.*)>");
    const std::vector<std::pair<std::string, std::string>> cases{
        {"asa@Example.SE", "Example.SE"},
        {"a@b@c.example", "c.example"},
        {"a@c.example@", "c.example"},
        {"localonly", "localonly"},
        {"", std::string(MIME::defaultMessageIdDomain)},
        {"@@", std::string(MIME::defaultMessageIdDomain)},
        // A Message-ID is ASCII: an internationalised domain as its A-label, no host name at all ours.
        {"asa@b\u00FCcher.example", "xn--bcher-kva.example"},
        {"asa@\u00E5\u00E4\u00F6.SE", "xn--4cab6c.se"},
        {"asa@bad domain", std::string(MIME::defaultMessageIdDomain)},
        {"asa@\xff\xfe", std::string(MIME::defaultMessageIdDomain)},
    };
    for (const auto& [address, domain] : cases) {
        SCOPED_TRACE(address);
        // The id is kept in a variable because the match refers to its characters and must not
        // outlive it.
        const std::string id = MIME::newMessageId({.name = "Åsa", .address = address});
        std::smatch match;
        ASSERT_TRUE(std::regex_match(id, match, form)) << id;
        EXPECT_EQ(match[2], domain);
    }
    // A set drops equal ids, so 100 entries at the end mean that no id came twice for the same
    // sender.
    std::set<std::string> ids;
    for (int index = 0; index < 100; ++index) {
        ids.insert(MIME::newMessageId({.address = "a@b"}));
    }
    EXPECT_EQ(ids.size(), 100u);
}

TEST(SendPayload, CarriesTheOutgoingMessageThroughTheQueueRow)
{
    // The quarter second checks that the queue's own time keeps its fraction as well.
    const QueuePayload payload{
        .action = MailAction::send(fullMessage(), 7), .notBefore = sys_days{2026y / 2 / 14} + 8h + 250ms};
    const std::string text = QueueStore::encode(payload);
    // The queue row holds the message in exactly the same form as the message coding tested above,
    // so a change to that format also changes queued rows.
    EXPECT_EQ(json::parse(text).at("action").at("send").at("_0"), encoded(fullMessage()));
    const auto queued = QueueStore::decode(PendingOperation{.id = 1, .accountId = 3, .op = "send", .payload = text});
    // The result must be asserted first, because the next lines dereference it.
    ASSERT_TRUE(queued);
    EXPECT_EQ(queued->action, payload.action);
    EXPECT_EQ(queued->notBefore, payload.notBefore);

    // A malformed message makes the whole row unreadable.
    json broken = json::parse(text);
    // Removing one required key is enough. The message decoder throws for this, but the queue
    // decoder returns an empty result, so a caller must test it before use.
    broken["action"]["send"]["_0"].erase("messageId");
    EXPECT_FALSE(QueueStore::decode(PendingOperation{.id = 1, .accountId = 3, .op = "send", .payload = broken.dump()}));
}

}  // namespace
}  // namespace corvane

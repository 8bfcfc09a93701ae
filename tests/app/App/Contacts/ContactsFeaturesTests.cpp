// The address book's access and suggestions, the recipient fields' completion, and the contact
// view's operations, over a started model where they need one.
#include "App/Contacts/ContactPresentation.h"
#include "App/Contacts/RecipientCompletion.h"
#include "Compose/DraftStore.h"
#include "QtEventLoop.h"
#include "StartedModel.h"
#include "TestPaths.h"

#include <QSignalSpy>

#include <gmock/gmock.h>

#include <filesystem>
#include <map>

namespace corvane {
namespace {

using namespace std::chrono_literals;

// The fixture vCard folder of the tree.
QString addressBookFixtures()
{
    return QString::fromStdString(testing::sourcePath("tests/fixtures/addressbook"));
}

ContactSuggestion suggestion(std::string email, std::string name = {})
{
    return ContactSuggestion{.email = std::move(email), .name = std::move(name)};
}

std::vector<std::string> emails(const std::vector<ContactSuggestion>& list)
{
    std::vector<std::string> result;
    for (const ContactSuggestion& each : list) {
        result.push_back(each.email);
    }
    return result;
}

TEST(RecipientTokenTest, TheFragmentIsTheTrimmedTextAfterTheLastComma)
{
    // Quotes do not shield a comma: in "\"Ek, Bo\" <bo@ek" the fragment starts after "Ek,"
    // although that comma is part of a name. The no-break space is trimmed like other blanks.
    const std::pair<QString, QString> cases[] = {
        {"", ""},
        {"bo@ek.example,", ""},
        {"bo@ek.example, \t ", ""},
        {"bo@ek.example, an", "an"},
        {"  an\u00a0", "an"},
        {"\"Ek, Bo\" <bo@ek", "Bo\" <bo@ek"},
    };
    for (const auto& [text, token] : cases) {
        EXPECT_EQ(RecipientCompletion::currentToken(text), token) << text.toStdString();
    }
}

// The completion as a state table: each step is an event, then what the field holds.
class RecipientCompletionTest : public ::testing::Test {
protected:
    // The search only records what was asked and keeps the callback, so a test decides when an
    // answer arrives and in which order. The lambda uses the two vectors declared below it, so it
    // must not be called while the completion is being constructed.
    RecipientCompletion completion{[this](const QString& fragment, RecipientCompletion::Deliver deliver) {
        asked.push_back(fragment);
        pending.push_back(std::move(deliver));
    }};
    std::vector<QString> asked;
    std::vector<RecipientCompletion::Deliver> pending;
};

TEST_F(RecipientCompletionTest, SearchesOnlyAFocusedUsefulFragmentAndShowsTheLatestAnswer)
{
    completion.setText("an");
    EXPECT_TRUE(asked.empty()) << "not focused";
    completion.setFocused(true);
    EXPECT_TRUE(asked.empty()) << "gaining the focus starts nothing";
    // Three texts that must start no search: an address begun inside angle brackets, and two whose
    // fragment after the last comma is empty.
    for (const char* refused : {"Anna <an", "bo@ek.example, ", "bo@ek.example,, "}) {
        completion.setText(refused);
    }
    EXPECT_TRUE(asked.empty());

    // Two searches are now open at once, pending[0] for "a" and pending[1] for "an". The newer one
    // is answered first.
    completion.setText("bo@ek.example, a");
    completion.setText("bo@ek.example, an");
    ASSERT_EQ(asked, (std::vector<QString>{"a", "an"}));
    pending[1]({suggestion("anna@berg.example", "Anna Berg"), suggestion("bo@ek.example"),
        suggestion("andreas@nyberg.example")});
    // Already in the field: left out.
    EXPECT_EQ(
        emails(completion.suggestions()), (std::vector<std::string>{"anna@berg.example", "andreas@nyberg.example"}));
    // The late answer to "a" is dropped, so the two rows for "an" remain.
    pending[0]({suggestion("axel@older.example")});
    EXPECT_EQ(completion.suggestions().size(), 2U) << "an older answer never replaces a newer one";

    // Up and Down wrap round the list.
    const std::pair<int, int> moves[] = {{1, 1}, {1, 0}, {-1, 1}};
    // There are two rows and the highlight starts at 0: down to 1, down again wraps to 0, and up
    // wraps to 1.
    for (const auto& [delta, highlighted] : moves) {
        EXPECT_TRUE(completion.move(delta));
        EXPECT_EQ(completion.highlighted(), highlighted);
    }

    // The typed address itself stays even though the field holds it.
    completion.setText("anna@berg.example, anna@berg.example");
    // The same address stands before the comma, which would normally leave it out, but it is also
    // the fragment being typed and so stays in the list.
    pending.back()({suggestion("anna@berg.example")});
    EXPECT_EQ(emails(completion.suggestions()), std::vector<std::string>{"anna@berg.example"});
    // The highlight was on row 1 before this answer; a new list starts at the top.
    EXPECT_EQ(completion.highlighted(), 0);
}

TEST_F(RecipientCompletionTest, AcceptingReplacesTheFragmentAndClosesTheList)
{
    // Records each textAccepted signal with its argument, so that both the number of signals and
    // the text they carry can be checked.
    QSignalSpy accepted(&completion, &RecipientCompletion::textAccepted);
    completion.setFocused(true);
    EXPECT_FALSE(completion.accept()) << "Return keeps its meaning without a list";
    EXPECT_FALSE(completion.move(1));
    // The doubled comma is deliberate: accepting rewrites the field with a single ", " between
    // recipients.
    completion.setText("bo@ek.example,, an");
    // "Berg, Anna" holds a comma, so the accepted text must put the name in quotes. The other
    // suggestion has no name and would go in as a bare address.
    pending.back()({suggestion("anna@berg.example", "Berg, Anna"), suggestion("andreas@nyberg.example")});
    // Down and up again, so row 0 is what accept() takes.
    completion.move(1);
    completion.move(-1);
    EXPECT_TRUE(completion.accept());
    EXPECT_EQ(completion.text(), "bo@ek.example, \"Berg, Anna\" <anna@berg.example>, ");
    EXPECT_TRUE(completion.suggestions().empty());
    ASSERT_EQ(accepted.size(), 1);
    // The signal carries the whole new text of the field, not just the recipient that was added.
    EXPECT_EQ(accepted.at(0).at(0).toString(), completion.text());
    EXPECT_EQ(asked.size(), 1U) << "the new fragment is empty";

    // A click takes its row whatever the highlight.
    completion.setText(completion.text() + "and");
    pending.back()({suggestion("anna@berg.example"), suggestion("andreas@nyberg.example")});
    // Giving accept() a suggestion takes that one, whichever row is highlighted.
    completion.accept(completion.suggestions().back());
    EXPECT_EQ(completion.text(), "bo@ek.example, \"Berg, Anna\" <anna@berg.example>, andreas@nyberg.example, ");
}

TEST_F(RecipientCompletionTest, EscapeAndLeavingTheFieldKeepTheListClosed)
{
    completion.setFocused(true);
    completion.setText("bo");
    pending.back()({suggestion("bo@ek.example")});
    // The result tells whether there was a list to close, so that the caller can let an Escape it
    // has no use for go on to the field.
    EXPECT_TRUE(completion.dismiss());
    EXPECT_TRUE(completion.suggestions().empty());
    EXPECT_FALSE(completion.dismiss()) << "a second Escape is the field's";

    completion.setText("bo@");
    EXPECT_EQ(asked.back(), "bo@") << "another fragment searches again";
    pending.back()({suggestion("bo@ek.example")});
    EXPECT_EQ(completion.suggestions().size(), 1U);
    // Counted after the search for "bo@", so that going back to "bo" can be shown to add none.
    const std::size_t searches = asked.size();
    // The dismissed fragment is remembered across the search for "bo@" in between, not just until
    // the text changes.
    completion.setText("bo");
    EXPECT_EQ(asked.size(), searches) << "the dismissed fragment is not searched";
    EXPECT_TRUE(completion.suggestions().empty());

    // An answer that arrives after the focus left shows nothing.
    completion.setText("bo@e");
    // The search for "bo@e" is still open at this point, so its answer finds a field without the
    // focus.
    completion.setFocused(false);
    pending.back()({suggestion("bo@ek.example")});
    EXPECT_TRUE(completion.suggestions().empty());
    // Nor does one that arrives after Escape.
    completion.setFocused(true);
    completion.setText("bo@ek");
    pending.back()({suggestion("bo@ek.example")});
    // This starts a new search that is unanswered when dismiss() runs, so its answer comes too
    // late to open the list again.
    completion.setText("bo@ek.");
    completion.dismiss();
    pending.back()({suggestion("bo@ek.example")});
    EXPECT_TRUE(completion.suggestions().empty());
}

TEST(ContactPresentationTest, InitialsComeFromTheFirstTwoPiecesOfTheName)
{
    const std::pair<QString, QString> cases[] = {
        {"first.last@example.org", "FL"},
        {"first@example.org", "FE"},
        {"Mary-Jane Doe", "MJ"},
        {"ßen öberg", "SSÖ"},
        {" ", ""},
        {"._@-", ""},
    };
    for (const auto& [name, initials] : cases) {
        EXPECT_EQ(ContactPresentation::initials(name), initials) << name.toStdString();
    }
    // Only an empty name falls back to the address; a name of one blank is kept as it is.
    EXPECT_EQ(ContactPresentation::displayName("a@b", ContactDetails{.name = ""}), "a@b");
    EXPECT_EQ(ContactPresentation::displayName("a@b", ContactDetails{.name = " "}), " ");
}

class ContactsModelTest : public testing::StartedModel {
protected:
    void SetUp() override
    {
        // The model reads its settings from the map and writes them back to it, so a test can both
        // seed a setting and see what was stored.
        startModel({.userDefault = defaultsFrom(defaults),
            .setUserDefault = [this](const QString& key, const QVariant& value) { defaults[key] = value; }});
    }

    std::map<QString, QVariant> defaults;
};

TEST_F(ContactsModelTest, AccessFollowsTheOptInAndWhetherAFolderCanBeRead)
{
    AddressBook& book = model->addressBook();
    const QString fixtures = addressBookFixtures();
    const QString missing = QString::fromStdString((folder.path() / "none").string());
    // The relative path and the blank are dropped. The absolute path stays in the setting even
    // though no such folder exists.
    book.setFolders({"relative/contacts", " ", missing});
    EXPECT_EQ(book.folderSetting(), QStringList{missing});
    EXPECT_EQ(book.access(), AddressBook::Access::notDetermined);

    // Opting in without a readable folder: denied, and suggestions stay off.
    defaults["contactsFromAddressBook"] = true;
    // The opt-in seeded as true is written back as false when no folder can be read, so a failed
    // request does not leave the setting on.
    EXPECT_FALSE(book.requestAccess());
    EXPECT_EQ(book.access(), AddressBook::Access::denied);
    EXPECT_EQ(defaults["contactsFromAddressBook"], QVariant(false));

    // Created after the denial, so it counts only the change that the readable folder brings
    // about.
    QSignalSpy changed(&book, &AddressBook::accessChanged);
    book.setFolders({fixtures});
    EXPECT_EQ(book.access(), AddressBook::Access::allowed);
    EXPECT_EQ(changed.size(), 1);
    // A readable folder is enough for access, but the stored opt-in is still false. Suggestions
    // need both, so they wait for requestAccess().
    EXPECT_FALSE(book.suggestsFromBook());
    EXPECT_TRUE(book.requestAccess());
    EXPECT_TRUE(book.suggestsFromBook());
    // Turning off withdraws the opt-in alone; the folder can still be read, so access stays
    // allowed.
    book.turnOff();
    EXPECT_FALSE(book.suggestsFromBook());
    EXPECT_EQ(book.access(), AddressBook::Access::allowed);
}

TEST_F(ContactsModelTest, SuggestionsPutTheMailHistoryFirstAndTheBookBehindIt)
{
    const std::int64_t account = addAccount("me@example.se");
    const std::int64_t inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    // Andreas twice, so he ranks first.
    for (const char* address : {"andreas@nyberg.example", "andreas@nyberg.example", "ann@history.example"}) {
        // The address is captured by value from the loop. The sender's name is cleared, so these
        // contacts are known by address only.
        addMessage(account, inbox, [address](Message& message) {
            message.fromAddr = address;
            message.fromName = std::nullopt;
        });
    }
    // Lets the started model catch up with the added messages before anything is asked of it.
    settle();
    model->addressBook().setFolders({addressBookFixtures()});

    const auto suggest = [this](const QString& fragment) {
        // Optional, so that an empty answer can be told from one that has not come yet.
        std::optional<std::vector<ContactSuggestion>> found;
        model->recipientSuggestions().suggest(
            fragment, &model->addressBook(), [&](std::vector<ContactSuggestion> list) { found = std::move(list); });
        // The callback writes to a local by reference, so the lambda waits for it before
        // returning. EXPECT is used because ASSERT cannot return from a lambda that yields a
        // value.
        EXPECT_TRUE(testing::processEventsUntil([&] { return found.has_value(); }, 10s));
        return found.value_or(std::vector<ContactSuggestion>());
    };
    // The book is not asked until the user opted in.
    EXPECT_EQ(emails(suggest("an")), (std::vector<std::string>{"andreas@nyberg.example", "ann@history.example"}));
    model->addressBook().requestAccess();
    const std::vector<ContactSuggestion> merged = suggest("an");
    // Mail history keeps its own ranking, two messages from Andreas against one from Ann, and the
    // four matches from the address book follow. Index 2 is thus the first entry from the book.
    EXPECT_EQ(emails(merged),
        (std::vector<std::string>{"andreas@nyberg.example", "ann@history.example", "anna.bergstrom@example.se",
            "info@annapurna.example", "anna@berg.example", "anna.berg@home.example"}));
    EXPECT_EQ(merged[0].source, ContactSuggestion::Source::mail);
    EXPECT_EQ(merged[2].source, ContactSuggestion::Source::addressBook);
    EXPECT_EQ(merged[2].name, "Anna Bergström");
}

TEST_F(ContactsModelTest, ShowingAContactNormalisesTheAddressAndResetsTheView)
{
    ListSelection& list = model->list();
    list.setSearchText("offert");
    list.setContactShowsAttachments(true);
    list.setSelectedMessageIds({4, 5});
    // An address that is blank after trimming is ignored, so the search text and the attachments
    // view set above stay as they were.
    model->contacts().showContact("  \t ");
    EXPECT_EQ(list.searchText(), "offert");
    EXPECT_TRUE(list.contactShowsAttachments());

    // The address is trimmed and lower-cased before it becomes the selection, and only then are
    // the search, the attachments view and the selected messages reset.
    model->contacts().showContact("  Bo@EK.Example\t");
    EXPECT_EQ(list.selection(), MailboxSelection::contact("bo@ek.example"));
    EXPECT_EQ(list.searchText(), "");
    EXPECT_FALSE(list.contactShowsAttachments());
    EXPECT_TRUE(list.selectedMessageIds().empty());
}

TEST_F(ContactsModelTest, PrefillingReplacesTheToListWithOneRecipient)
{
    addAccount("me@example.se");
    settle();
    std::optional<std::int64_t> draftId;
    // Kept apart from the id, because the callback may run with no id and the wait must end then
    // too.
    bool created = false;
    model->newDraft(ComposeKind::newMessage, std::nullopt, nullptr, [&](std::optional<std::int64_t> id) {
        draftId = id;
        created = true;
    });
    ASSERT_TRUE(testing::processEventsUntil([&] { return created; }, 10s));
    ASSERT_TRUE(draftId);
    Draft draft = *DraftStore(*store).draft(*draftId);
    // Two recipients to begin with, so that replacing the list can be told from adding to it.
    draft.to = {EmailAddress{.address = "a@x.example"}, EmailAddress{.address = "b@x.example"}};
    DraftStore(*store).updateDraft(draft, false);

    const auto prefill = [&](const QString& email, const QString& name) {
        bool done = false;
        model->contacts().prefillRecipient(*draftId, email, name, &model->contacts(), [&] { done = true; });
        // The draft is read from the store only after the callback has run, so the comparison sees
        // what was written and not the earlier list.
        EXPECT_TRUE(testing::processEventsUntil([&] { return done; }, 10s));
        return DraftStore(*store).draft(*draftId)->to;
    };
    // The address keeps its capitals here, unlike in showContact(), and an empty name leaves the
    // recipient without one.
    EXPECT_EQ(prefill("Bo@Ek.example", ""), (std::vector<EmailAddress>{EmailAddress{.address = "Bo@Ek.example"}}));
    // The second call replaces the recipient from the first, and the blanks round the name are
    // kept.
    EXPECT_EQ(prefill("bo@ek.example", " Bo Ek "),
        (std::vector<EmailAddress>{EmailAddress{.name = " Bo Ek ", .address = "bo@ek.example"}}));
    // A draft that is gone: nothing written, and the caller still hears back.
    bool done = false;
    // An id well past the one draft made here, so no draft is found. The wait below fails if the
    // callback is skipped in that case.
    model->contacts().prefillRecipient(*draftId + 100, "x@y", "", &model->contacts(), [&] { done = true; });
    EXPECT_TRUE(testing::processEventsUntil([&] { return done; }, 10s));
}

}  // namespace
}  // namespace corvane

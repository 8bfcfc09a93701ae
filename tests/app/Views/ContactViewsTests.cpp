// The recipient fields' suggestions in a compose window and the contact view in the main window,
// over a started model with mail history and the fixture vCard folder.
#include "App/Contacts/RecipientCompletion.h"
#include "Compose/DraftStore.h"
#include "QtEventLoop.h"
#include "Screenshot.h"
#include "StartedModel.h"
#include "TestPaths.h"
#include "Views/Compose/ComposeHeader.h"
#include "Views/Compose/ComposeView.h"
#include "Views/Compose/ComposeWindow.h"
#include "Views/Compose/RecipientField.h"
#include "Views/Contacts/ContactHeader.h"
#include "Views/Icons.h"
#include "Views/MainWindow.h"
#include "Views/Settings/AddressBookSettings.h"
#include "Views/WindowRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

#include <map>

namespace corvane {
namespace {

using namespace std::chrono_literals;

// The fixture vCard folder of the tree.
QString addressBookFixtures()
{
    return QString::fromStdString(testing::sourcePath("tests/fixtures/addressbook"));
}

// Shared setup for the contact tests: a started model whose user defaults are read from and
// written to one map, one account, and one received message to serve as mail history. Each test
// opens the windows it needs. Those windows hold a reference to the model, which decides the order
// in TearDown.
class ContactViewsTest : public testing::StartedModel {
protected:
    void SetUp() override
    {
        Icons::ensureTheme();
        // These must be in the map before the model starts, because the first test relies on the
        // fixture folder being readable without any further setup. Writes from the model land in
        // the same map, so a test can read back what a setting stored.
        defaults = {{"addressBookConsent", true}, {"contactsFromAddressBook", true},
            {"addressBookFolders", QStringList{addressBookFixtures()}}};
        startModel({.userDefault = defaultsFrom(defaults),
            .setUserDefault = [this](const QString& key, const QVariant& value) { defaults[key] = value; }});
        account = addAccount("me@example.se");
        const std::int64_t inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
        // This single message makes Ante Holm a known correspondent. The suggestion test expects
        // him ahead of the address book, and the contact view test counts this message as the
        // first of two.
        addMessage(account, inbox, [](Message& message) {
            message.fromName = "Ante Holm";
            message.fromAddr = "ante@holm.example";
        });
        settle();
    }

    void TearDown() override
    {
        // The windows are built on *model, so they go first. Pending events then run while the
        // model still exists, and only after that does the base class tear down.
        registry.reset();
        window.reset();
        testing::processPendingEvents();
        StartedModel::TearDown();
    }

    std::int64_t newDraft()
    {
        // The outer optional says whether the callback has run, the inner one whether it delivered
        // a draft id. A callback with nullopt therefore still ends the wait, and the function then
        // returns 0.
        std::optional<std::optional<std::int64_t>> created;
        model->newDraft(
            ComposeKind::newMessage, std::nullopt, nullptr, [&](std::optional<std::int64_t> id) { created = id; });
        EXPECT_TRUE(testing::processEventsUntil([&] { return created.has_value(); }, 10s));
        return created->value_or(0);
    }

    // A new draft's window, shown and active, with the focus in its To field.
    RecipientField* focusedToField(std::int64_t draftId)
    {
        // The registry calls this factory for the window's content, which is why the content is
        // looked up as a child of what openCompose returns. Its view is not there at once, hence
        // the wait below.
        registry = std::make_unique<WindowRegistry>(
            [this](std::int64_t id) { return new ComposeWindow(*model, id); });
        auto* content = registry->openCompose(draftId)->findChild<ComposeWindow*>();
        EXPECT_TRUE(testing::processEventsUntil([&] { return content->view() != nullptr; }, 10s));
        // A failed EXPECT does not leave the function, so the missing view is handled here. The
        // null result lets the caller's ASSERT_TRUE end the test.
        if (!content->view()) {
            return nullptr;
        }
        composeWindow = content->window();
        composeWindow->show();
        // Qt gives keyboard focus only to a widget in the active window, so showing and activating
        // come before setFocus. The wait that follows makes sure the completion has noticed the
        // focus before a test types.
        QApplication::setActiveWindow(composeWindow);
        RecipientField* to = content->view()->header()->recipientField();
        to->edit()->setFocus();
        EXPECT_TRUE(testing::processEventsUntil([&] { return to->completion().focused(); }, 5s));
        return to;
    }

    std::map<QString, QVariant> defaults;
    std::int64_t account = 0;
    // Not owned here. It is the top-level window around the content that focusedToField opened
    // last, and null until then.
    QWidget* composeWindow = nullptr;
    std::unique_ptr<WindowRegistry> registry;
    std::unique_ptr<MainWindow> window;
};

// Reads the suggestions in display order through their accessible names, which carry name and
// address as one string. What a row shows is held in child labels instead.
std::vector<QString> rowNames(const RecipientField& field)
{
    std::vector<QString> names;
    for (const QPushButton* row : field.suggestionBox()->findChildren<QPushButton*>(QStringLiteral("suggestion"))) {
        names.push_back(row->accessibleName());
    }
    return names;
}

TEST_F(ContactViewsTest, TypingInToOffersHistoryThenTheAddressBookAndFillsTheChoice)
{
    const std::int64_t draftId = newDraft();
    RecipientField* to = focusedToField(draftId);
    ASSERT_TRUE(to);

    // "an" matches Ante from the mail history and both Anna and Annapurna from the vCards, so at
    // least three rows are due. Only the first two positions are fixed; Annapurna may stand
    // anywhere in the list.
    QTest::keyClicks(to->edit(), "an");
    ASSERT_TRUE(testing::processEventsUntil([&] { return to->suggestionBox()->isVisible(); }, 10s));
    const std::vector<QString> rows = rowNames(*to);
    ASSERT_GE(rows.size(), 3U);
    EXPECT_EQ(rows[0], "Ante Holm <ante@holm.example>");
    EXPECT_EQ(rows[1], "Anna Bergström <anna.bergstrom@example.se>");
    EXPECT_THAT(rows, ::testing::Contains(QString("Annapurna Travel <info@annapurna.example>")));
    testing::saveShot(*composeWindow, "recipient-completion");

    // Down, then Return takes the second row; Escape then belongs to the window again.
    QTest::keyClick(to->edit(), Qt::Key_Down);
    QTest::keyClick(to->edit(), Qt::Key_Return);
    // One Down was enough to reach rows[1], so the first row is already the current one when the
    // box opens. The text ends in ", " so that the next recipient can be typed straight away.
    EXPECT_EQ(to->edit()->text(), "Anna Bergström <anna.bergstrom@example.se>, ");
    EXPECT_FALSE(to->suggestionBox()->isVisible());

    // A click takes a row; the address already in the field is not offered again.
    QTest::keyClicks(to->edit(), "ante");
    ASSERT_TRUE(testing::processEventsUntil([&] { return to->suggestionBox()->isVisible(); }, 10s));
    const auto buttons = to->suggestionBox()->findChildren<QPushButton*>(QStringLiteral("suggestion"));
    // The field now holds Anna's full entry followed by "ante", yet one row comes back: the search
    // takes the newly typed part, not the whole text.
    ASSERT_EQ(buttons.size(), 1);
    QTest::mouseClick(buttons.front(), Qt::LeftButton);
    EXPECT_EQ(to->edit()->text(), "Anna Bergström <anna.bergstrom@example.se>, Ante Holm <ante@holm.example>, ");

    composeWindow->close();
    // The draft is saved some time after the window closes, so the store is read again on each
    // pass. Two recipients are expected, which also means that the trailing ", " does not count as
    // an empty third one.
    ASSERT_TRUE(testing::processEventsUntil(
        [&] {
            const auto draft = DraftStore(*store).draft(draftId);
            return draft && draft->to.size() == 2;
        },
        10s));
}

TEST_F(ContactViewsTest, TheContactViewShowsTheCorrespondentAndWritesToThem)
{
    // The colour is deliberately not a palette name. The account must still get its chip in the
    // header.
    const std::int64_t second = addAccount("work@example.se", AccountKind::imap, "notAColour");
    const std::int64_t workInbox = addMailbox(second, "INBOX", MailboxRole::inbox);
    // The same address as in SetUp but in different case. Both messages must count for one
    // correspondent, across two accounts.
    addMessage(second, workInbox, [](Message& message) {
        message.fromName = "Ante Holm";
        message.fromAddr = "Ante@Holm.example";
    });
    settle();
    window = std::make_unique<MainWindow>(*model);
    window->show();
    auto* header = window->findChild<ContactHeader*>();
    ASSERT_TRUE(header);
    EXPECT_FALSE(header->isVisible()) << "no header for a mailbox";

    // Set to true beforehand so that the later check proves that showing a contact switches back
    // to the messages tab.
    model->list().setContactShowsAttachments(true);
    // Outer spaces and upper case are part of the test: the header must show the trimmed,
    // lower-case address.
    model->contacts().showContact("  ANTE@holm.example ");
    ASSERT_TRUE(testing::processEventsUntil([&] { return header->details().has_value(); }, 10s));
    EXPECT_TRUE(header->isVisible());
    EXPECT_EQ(header->findChild<QLabel*>("contactName")->text(), "Ante Holm");
    EXPECT_EQ(header->findChild<QLabel*>("contactAddress")->text(), "ante@holm.example");
    EXPECT_EQ(header->findChild<QLabel*>("initials")->text(), "AH");
    // One message from SetUp plus one from the second account gives 2, and each of the two
    // accounts adds a chip.
    EXPECT_EQ(header->findChild<QLabel*>("contactSummary")->text(), "2 messages · 0 attachments");
    EXPECT_EQ(header->findChildren<QWidget*>("accountChip").size(), 2);
    EXPECT_FALSE(model->list().contactShowsAttachments()) << "a new correspondent opens on the messages tab";
    // Chips can exist in a scroll area squeezed to no height, so counting them is not enough.
    EXPECT_GT(header->findChild<QScrollArea*>("accountChips")->height(), 10) << "one line of chips";
    testing::saveShot(*window, "contact-view");

    std::optional<std::int64_t> opened;
    // Takes the place of opening a compose window: the test only records which draft would be
    // opened.
    model->draftStarter().setOpenWindow([&](std::int64_t id) { opened = id; });
    QTest::mouseClick(header->findChild<QToolButton*>("writeToContact"), Qt::LeftButton);
    ASSERT_TRUE(testing::processEventsUntil([&] { return opened.has_value(); }, 10s));
    // Read without waiting, so the draft must already be stored with its recipient when the opener
    // is called.
    EXPECT_EQ(DraftStore(*store).draft(*opened)->to,
        (std::vector<EmailAddress>{EmailAddress{.name = "Ante Holm", .address = "ante@holm.example"}}));

    // Choosing a mailbox ends the contact view at once. The details must be cleared too, not
    // merely hidden.
    model->list().setSelection(MailboxSelection::unifiedInbox());
    EXPECT_FALSE(header->isVisible());
    EXPECT_FALSE(header->details().has_value());
}

TEST_F(ContactViewsTest, ANameFromMailShowsAsWrittenNeverAsMarkup)
{
    // Rich text would set the name in bold and load the local file as an image.
    const std::string name = "<b>Eve</b><img src=\"" + folder.path().string() + "/x.png\">";
    const std::int64_t inbox = addMailbox(account, "Other", MailboxRole::custom);
    addMessage(account, inbox, [&](Message& message) {
        message.fromName = name;
        message.fromAddr = "eve@evil.example";
    });
    settle();
    // The tags must survive in the text, and the format must be set explicitly: QLabel's default,
    // AutoText, would detect the tags and render them. The ASSERT inside leaves only this lambda,
    // not the test.
    const auto expectPlain = [&](const QLabel* label) {
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), QString::fromStdString(name));
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    };

    window = std::make_unique<MainWindow>(*model);
    window->show();
    auto* header = window->findChild<ContactHeader*>();
    model->contacts().showContact("eve@evil.example");
    ASSERT_TRUE(testing::processEventsUntil([&] { return header->details().has_value(); }, 10s));
    expectPlain(header->findChild<QLabel*>("contactName"));

    RecipientField* to = focusedToField(newDraft());
    ASSERT_TRUE(to);
    QTest::keyClicks(to->edit(), "eve");
    ASSERT_TRUE(testing::processEventsUntil([&] { return to->suggestionBox()->isVisible(); }, 10s));
    const auto rows = to->suggestionBox()->findChildren<QPushButton*>(QStringLiteral("suggestion"));
    ASSERT_EQ(rows.size(), 1);
    const QLabel* shown = nullptr;
    for (const QLabel* label : rows.front()->findChildren<QLabel*>()) {
        if (label->text().contains(QStringLiteral("Eve"))) {
            shown = label;
        }
    }
    expectPlain(shown);
    composeWindow->close();
}

TEST_F(ContactViewsTest, TheSettingsSwitchFollowsAccess)
{
    AddressBook& book = model->addressBook();
    AddressBookSettings settings(book);
    auto* toggle = settings.findChild<QCheckBox*>("addressBookToggle");
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(toggle->isEnabled());
    toggle->click();
    // The click goes through the address book to setUserDefault, so the map filled in SetUp shows
    // the stored value.
    EXPECT_EQ(defaults["contactsFromAddressBook"], QVariant(false));
    EXPECT_FALSE(toggle->isChecked());

    // The folder "gone" is never created, so the address book has nothing it can read. The switch
    // is disabled and the text explains why, both without running the event loop.
    book.setFolders({QString::fromStdString((folder.path() / "gone").string())});
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_EQ(settings.findChild<QLabel*>("addressBookInfo")->text(), qtTrId("contacts.settings.denied"));
    book.setFolders({addressBookFixtures()});
    // A disabled check box ignores click(), so this also proves that the restored folder enabled
    // the switch again. It was off before the folder went away, hence one click turns it on.
    toggle->click();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(defaults["contactsFromAddressBook"], QVariant(true));
}

}  // namespace
}  // namespace corvane

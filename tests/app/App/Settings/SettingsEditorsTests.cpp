// The settings panes' state over a started model and its real store: the undo delay settled on
// showing, the signature editor and the template editor, with writes that fail.
#include "App/AppModel.h"
#include "App/Settings/SignatureEditor.h"
#include "App/Settings/TemplateEditor.h"
#include "App/Settings/UndoDelay.h"
#include "Compose/SignatureStore.h"
#include "Compose/TemplateStore.h"
#include "Database/Connection.h"
#include "QtEventLoop.h"
#include "StartedModel.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

// Each test runs the editors on a started model with a real store. An editor method only starts
// its store work, so a test calls the method, then finish(), then looks at the outcome; checks
// placed before finish() are about the state while the work is still pending.
class SettingsEditorsTest : public StartedModel {
protected:
    void SetUp() override
    {
        // The model's user defaults are the fixture's map, so a test can put a stored value in
        // before a call and see what was written back after it.
        startModel({
            .userDefault = defaultsFrom(defaults),
            .setUserDefault = [this](const QString& key, const QVariant& value) { defaults[key] = value; },
        });
    }

    void TearDown() override
    {
        // The editors were built on the model's storedTexts() and sidebar(), so they go before the
        // base class tears down.
        signatures.reset();
        templates.reset();
        StartedModel::TearDown();
    }

    // Waits for the editors' store work and its answers.
    void finish()
    {
        // The work has to end before the events are processed: the editors take in an answer only
        // when this thread's event loop delivers it.
        model->storedTexts().waitForWork();
        processPendingEvents();
        // An answer may have started a further read (a reload after a save).
        model->storedTexts().waitForWork();
        // Two rounds cover one follow-up read. An editor that chained another read after that
        // would need a third round here.
        processPendingEvents();
    }

    void refuseWrites(const std::string& table)
    {
        // The triggers make SQLite abort the writes while reads go on working, so an editor can
        // still load. They fire per row, so a statement that touches no row still succeeds. Their
        // names leave out the table, so this can be called once per database.
        store->database()->writer().write([&](Connection& db) {
            for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
                db.execute("CREATE TRIGGER refuse_" + std::string(event) + " BEFORE " + event + " ON " + table
                    + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
            }
        });
    }

    SignatureEditor& signatureEditor()
    {
        // Nothing is loaded yet; the tests call shown() and finish() themselves. The reference
        // holds until the next call or TearDown().
        signatures = std::make_unique<SignatureEditor>(model->storedTexts(), model->sidebar());
        return *signatures;
    }

    TemplateEditor& templateEditor()
    {
        // Returns with the list already read, so templates a test wants listed must be in the
        // store before this call.
        templates = std::make_unique<TemplateEditor>(model->storedTexts(), clock);
        templates->reload();
        finish();
        return *templates;
    }

    // The names in list order, so a comparison checks the sorting too. Needs templateEditor() to
    // have been called first.
    std::vector<QString> names() const
    {
        std::vector<QString> names;
        for (const TemplateText& text : templates->templates()) {
            names.push_back(text.name);
        }
        return names;
    }

    std::map<QString, QVariant> defaults;
    std::unique_ptr<SignatureEditor> signatures;
    std::unique_ptr<TemplateEditor> templates;
};

TEST_F(SettingsEditorsTest, UndoDelayIsHeldToFiveToThirtyAndWrittenBack)
{
    struct Case {
        const char* name;
        QVariant stored;
        int expected;
    };
    // Whole numbers are held to 5 to 30, so 3 gives 5 and 45 gives 30. What cannot be read as a
    // whole number gives 10: 7.5 is not rounded to 7 or 8, it falls back as "soon" does.
    const std::vector<Case> cases{
        {"missing", QVariant(), 10},
        {"too short", 3, 5},
        {"too long", 45, 30},
        {"inside", 12, 12},
        {"as QSettings reads it", QString("25"), 25},
        {"not a number", QString("soon"), 10},
        {"not whole", 7.5, 10},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        defaults.clear();
        // An invalid QVariant stands for a key that was never stored, so the map stays empty for
        // that case.
        if (test.stored.isValid()) {
            defaults["undoSendSeconds"] = test.stored;
        }
        EXPECT_EQ(UndoDelay::settle(model->context()), test.expected);
        // With a missing key, operator[] would add an invalid value, so this fails if settle()
        // returns 10 without also storing it.
        EXPECT_EQ(defaults["undoSendSeconds"], QVariant(test.expected));
    }
}

TEST_F(SettingsEditorsTest, SignatureOfTheFirstAccountIsShownAndSavedWithLineFeeds)
{
    const std::int64_t first = addAccount("anna@example.org");
    const std::int64_t second = addAccount("bo@example.org");
    SignatureStore(*store).setSignature("Anna", first);
    settle();

    SignatureEditor& editor = signatureEditor();
    editor.shown();
    finish();
    // Nothing was chosen before shown(), which then picks the first account and loads its text.
    EXPECT_EQ(editor.accountId(), first);
    EXPECT_EQ(editor.text(), "Anna");
    EXPECT_FALSE(editor.saved());

    editor.setText("Hälsningar\r\nAnna");
    editor.save();
    // The note waits for the write.
    EXPECT_FALSE(editor.saved());
    // No second save can begin while the first is still being written.
    EXPECT_FALSE(editor.canSave());
    finish();
    EXPECT_TRUE(editor.saved());
    // The "\r\n" that was typed is stored as a single "\n".
    EXPECT_EQ(SignatureStore(*store).signature(first), "Hälsningar\nAnna");

    // Editing hides the note; saving the unchanged text shows it again.
    editor.setText("Hälsningar\nAnna!");
    EXPECT_FALSE(editor.saved());
    editor.save();
    finish();
    EXPECT_TRUE(editor.saved());

    // Another account shows its own (empty) text, and unsaved edits go.
    editor.setText("unsaved");
    // The choice changes before "unsaved" was saved. Coming back to the first account below shows
    // "Hälsningar\nAnna!", the last saved text, so switching wrote nothing.
    editor.chooseAccount(second);
    finish();
    EXPECT_EQ(editor.text(), "");
    EXPECT_FALSE(editor.saved());
    editor.chooseAccount(first);
    finish();
    EXPECT_EQ(editor.text(), "Hälsningar\nAnna!");
}

TEST_F(SettingsEditorsTest, FailedSignatureSaveShowsAnErrorAndNoNote)
{
    const std::int64_t account = addAccount("anna@example.org");
    settle();
    SignatureEditor& editor = signatureEditor();
    editor.shown();
    finish();
    // Set only after the editor has loaded, so that the save is the one step that fails.
    refuseWrites("signature");

    editor.setText("Anna");
    editor.save();
    finish();
    EXPECT_FALSE(editor.saved());
    EXPECT_EQ(editor.error(), qtTrId("settings.compose.saveFailed"));
    // Read from the store and not from the editor, which shows that the refused write left nothing
    // behind.
    EXPECT_EQ(SignatureStore(*store).signature(account), "");
    // The next edit clears the error.
    editor.setText("Anna B");
    EXPECT_FALSE(editor.error());
}

TEST_F(SettingsEditorsTest, WithoutAccountsNothingIsChosenOrSaved)
{
    SignatureEditor& editor = signatureEditor();
    editor.shown();
    finish();
    EXPECT_FALSE(editor.accountId());
    EXPECT_TRUE(editor.accounts().empty());
    // Without an account a signature has nowhere to go, so saving is off.
    EXPECT_FALSE(editor.canSave());
}

TEST_F(SettingsEditorsTest, CreateStoresTheUntitledSampleAndSelectsIt)
{
    TemplateEditor& editor = templateEditor();
    EXPECT_TRUE(editor.templates().empty());
    EXPECT_FALSE(editor.selectedId());

    editor.create();
    finish();
    ASSERT_EQ(editor.templates().size(), 1U);
    // The selection follows the id the store gave the new template, which is known only once the
    // write has been answered.
    EXPECT_EQ(editor.selectedId(), editor.templates().front().id);
    EXPECT_EQ(editor.name(), qtTrId("templates.untitled"));
    EXPECT_EQ(editor.subject(), "");
    EXPECT_EQ(editor.body(), qtTrId("templates.sample"));
    // Creating writes to the store too, but the note belongs to save() and stays hidden.
    EXPECT_FALSE(editor.saved());

    // A second one has the same name.
    editor.create();
    finish();
    // Names need not be unique; templates are told apart by their ids.
    EXPECT_EQ(names(), std::vector<QString>(2, qtTrId("templates.untitled")));
    EXPECT_EQ(TemplateStore(*store).templates().size(), 2U);
}

TEST_F(SettingsEditorsTest, RenameResortsTheListAndKeepsTheSelection)
{
    for (const char* name : {"beta", "Gamma"}) {
        TemplateStore(*store).saveTemplate(MailTemplate{.name = name, .createdAt = clock->now()});
    }
    TemplateEditor& editor = templateEditor();
    // The order ignores case. By character codes "Gamma" would come first, since 'G' is 71 and 'b'
    // is 98.
    ASSERT_EQ(names(), std::vector<QString>({"beta", "Gamma"}));
    // The id is kept, not the index, because the rename moves this template from index 1 to index
    // 0.
    const std::optional<std::int64_t> gamma = editor.templates()[1].id;
    editor.select(gamma);
    EXPECT_EQ(editor.name(), "Gamma");

    editor.setName("  Alpha ");
    editor.setSubject("Hej");
    EXPECT_TRUE(editor.canSave());
    editor.save();
    EXPECT_FALSE(editor.saved());
    finish();
    // The blanks around the name are trimmed for the store, and "Alpha" now sorts before "beta".
    EXPECT_EQ(names(), std::vector<QString>({"Alpha", "beta"}));
    EXPECT_EQ(editor.selectedId(), gamma);
    EXPECT_TRUE(editor.saved());
    // The editor keeps the name as typed until the template is loaded again.
    EXPECT_EQ(editor.name(), "  Alpha ");
    EXPECT_EQ(TemplateStore(*store).templates().front().subject, "Hej");

    // Name and subject edits leave the note; a body edit hides it.
    editor.setSubject("Hej då");
    EXPECT_TRUE(editor.saved());
    editor.setBody("Text");
    EXPECT_FALSE(editor.saved());

    // A blank name cannot be saved.
    editor.setName(" \t ");
    // The name counts as blank once trimmed: space, tab and space leave nothing.
    EXPECT_FALSE(editor.canSave());
}

TEST_F(SettingsEditorsTest, DeleteRemovesTheSelectedTemplateAndClearsTheSelection)
{
    TemplateStore(*store).saveTemplate(MailTemplate{.name = "Tack", .createdAt = clock->now()});
    TemplateEditor& editor = templateEditor();
    editor.select(editor.templates().front().id);
    editor.remove();
    // The selection goes at once, before the delete has run; the list follows when the answer
    // arrives.
    EXPECT_FALSE(editor.selectedId());
    finish();
    EXPECT_TRUE(editor.templates().empty());
    EXPECT_TRUE(TemplateStore(*store).templates().empty());
    EXPECT_FALSE(editor.error());
}

TEST_F(SettingsEditorsTest, FailedTemplateWritesAreReportedNeverShownAsSaved)
{
    TemplateStore(*store).saveTemplate(MailTemplate{.name = "Tack", .body = "Tack!", .createdAt = clock->now()});
    TemplateEditor& editor = templateEditor();
    editor.select(editor.templates().front().id);
    // Comes after the template is stored, listed and selected, since from here on nothing can be
    // written to the table.
    refuseWrites("template");

    editor.setBody("Tack så mycket!");
    editor.save();
    finish();
    EXPECT_FALSE(editor.saved());
    EXPECT_EQ(editor.error(), qtTrId("templates.saveFailed"));
    // The list keeps what the store holds, while the editor keeps the typed text so that it is not
    // lost and can be saved again.
    EXPECT_EQ(editor.templates().front().body, "Tack!");
    EXPECT_EQ(editor.body(), "Tack så mycket!");

    editor.create();
    finish();
    EXPECT_EQ(editor.error(), qtTrId("templates.saveFailed"));
    // A refused create adds no entry, and it reports the same error text as a refused save.
    EXPECT_EQ(editor.templates().size(), 1U);

    editor.remove();
    finish();
    // The error changes from the save text to the delete text, so remove() still had "Tack"
    // selected after the failed save and the failed create.
    EXPECT_EQ(editor.error(), qtTrId("templates.deleteFailed"));
    // Still stored, listed again and not selected.
    EXPECT_EQ(names(), std::vector<QString>({"Tack"}));
    EXPECT_FALSE(editor.selectedId());
}

}  // namespace
}  // namespace corvane::testing

// The reader's unsubscribe control and the confirmation it leads to, over a started model:
// nothing for mail without a list header, the button and its question, cancelling, the earlier
// unsubscribe shown instead; screenshots of the question in English and Swedish.
#include "App/AppModel.h"
#include "App/Translations.h"
#include "Automation/UnsubscribeStore.h"
#include "QtEventLoop.h"
#include "Screenshot.h"
#include "StartedModel.h"
#include "Storage/MessageStore.h"
#include "Views/Reader/UnsubscribeConfirmation.h"
#include "Views/Reader/UnsubscribeControl.h"
#include "WidgetLookup.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

class UnsubscribeViewsTest : public StartedModel {
protected:
    void SetUp() override
    {
        Translations::install(*QCoreApplication::instance(), QLocale(QLocale::English));
        startModel();
        account = addAccount("me@example.com");
        inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
        window = std::make_unique<QWidget>();
        window->resize(640, 200);
        new QVBoxLayout(window.get());
        confirmation = new UnsubscribeConfirmation(model->unsubscribing(), window.get());
        window->show();
    }

    void TearDown() override
    {
        window.reset();
        StartedModel::TearDown();
    }

    Message listMail(const std::optional<std::string>& header)
    {
        const std::int64_t id = addMessage(account, inbox, [&](Message& message) {
            message.fromAddr = "news@list.example";
            message.listUnsubscribe = header;
        });
        return *MessageStore(*store).message(id);
    }

    UnsubscribeControl* control(const Message& message)
    {
        auto* control = new UnsubscribeControl(model->unsubscribing(), message, QLocale(QLocale::English), window.get());
        window->layout()->addWidget(control);
        processPendingEvents();
        return control;
    }

    QMessageBox* askFor(UnsubscribeControl& shown)
    {
        child<QPushButton>(shown, "unsubscribeButton")->click();
        processEventsUntil([&] { return confirmation->alert() != nullptr; });
        return confirmation->alert();
    }

    std::unique_ptr<QWidget> window;
    UnsubscribeConfirmation* confirmation = nullptr;
    std::int64_t account = 0, inbox = 0;
};

TEST_F(UnsubscribeViewsTest, mailWithoutAUsableHeaderShowsNoControl)
{
    for (const std::optional<std::string>& header :
        {std::optional<std::string>(), std::optional<std::string>("junk")}) {
        UnsubscribeControl* shown = control(listMail(header));
        EXPECT_FALSE(shown->isVisibleTo(window.get()));
        EXPECT_EQ(shown->findChild<QPushButton*>(), nullptr);
    }
}

TEST_F(UnsubscribeViewsTest, theButtonAsksFirstAndCancellingLeavesNothing)
{
    const std::string page = "<https://list.example/leave/a%20b?token=1>";
    UnsubscribeControl* shown = control(listMail(page));
    QPushButton* button = child<QPushButton>(*shown, "unsubscribeButton");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->toolTip(), qtTrId("unsubscribe.help.confirm"));

    QMessageBox* alert = askFor(*shown);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), qtTrId("unsubscribe.confirm.web ").arg("news@list.example", "list.example"));
    saveShot(*alert, "unsubscribe-confirmation-en");
    child<QPushButton>(*alert, "unsubscribeCancel")->click();
    EXPECT_TRUE(processEventsUntil([&] { return confirmation->alert() == nullptr; }));
    EXPECT_FALSE(model->unsubscribing().confirmation());
    EXPECT_EQ(UnsubscribeStore(*store).unsubscribedAt("news@list.example"), std::nullopt);
    EXPECT_TRUE(shown->findChild<QPushButton*>(QStringLiteral("unsubscribeButton")));
}

TEST_F(UnsubscribeViewsTest, theMailQuestionInSwedish)
{
    store->database()->writer().write([&](Connection& db) {
        db.execute("INSERT INTO identity (account_id, email, name, is_default) VALUES (?, 'me@example.com', '', 1)",
            account);
    });
    const Translations::LanguageOverride swedish(QStringLiteral("sv"));
    UnsubscribeControl* shown = control(listMail("<mailto:leave@list.example>"));
    QMessageBox* alert = askFor(*shown);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(),
        QStringLiteral("För att inte längre få e-post från news@list.example skickas ett avregistreringsbrev från "
                       "me@example.com till leave@list.example."));
    saveShot(*alert, "unsubscribe-confirmation-sv");
    alert->reject();
    processPendingEvents();
}

TEST_F(UnsubscribeViewsTest, anEarlierUnsubscribeShowsItsDateInsteadOfTheButton)
{
    UnsubscribeStore(*store).recordUnsubscribe(
        account, "NEWS@list.example", ListUnsubscribe::Method::post, "list.example", clock->now());
    UnsubscribeControl* shown = control(listMail("<https://list.example/u>"));
    EXPECT_TRUE(processEventsUntil([&] { return shown->findChild<QLabel*>(QStringLiteral("unsubscribedSince")) != nullptr; }));
    // The button drawn before the log was read goes with the next turn of the event loop.
    const QPushButton* button = shown->findChild<QPushButton*>(QStringLiteral("unsubscribeButton"));
    EXPECT_TRUE(!button || button->isHidden());
}

}  // namespace
}  // namespace corvane::testing

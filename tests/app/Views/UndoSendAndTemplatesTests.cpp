// The main window's undo banner over a real queued send (countdown on the model's clock, Undo
// reopening the draft before the send may start, the send-later text), and the compose window's
// template picker opened by Ctrl+K through its menu bar.
#include "App/Compose/ComposeSession.h"
#include "App/Translations.h"
#include "Compose/DraftStore.h"
#include "Compose/TemplateStore.h"
#include "ComposeWindows.h"
#include "QtEventLoop.h"
#include "Queue/QueueStore.h"
#include "Screenshot.h"
#include "StartedModel.h"
#include "Views/Automation/NoticeBanner.h"
#include "Views/Banners/BannerStack.h"
#include "Views/Banners/UndoSendBanner.h"
#include "Views/CommandPalette.h"
#include "Views/Compose/ComposeEditor.h"
#include "Views/Compose/ComposeHeader.h"
#include "Views/Compose/ComposeView.h"
#include "Views/Compose/ComposeWindow.h"
#include "Views/Compose/TemplatePicker.h"
#include "Views/MainWindow.h"
#include "Views/MenuBar.h"
#include "Views/WindowRegistry.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;

class UndoSendAndTemplatesTest : public testing::ComposeWindows {
protected:
    void SetUp() override
    {
        ComposeWindows::SetUp();
        model->draftStarter().setOpenWindow([this](std::int64_t draftId) { registry->openCompose(draftId); });
    }

    void TearDown() override
    {
        banners.reset();
        ComposeWindows::TearDown();
    }

    ComposeWindow* makeWindow(std::int64_t draftId) override
    {
        auto* window = ComposeWindows::makeWindow(draftId);
        window->layout()->setMenuBar(new MenuBar(*model, window, [window] { window->openTemplatePicker(); }));
        return window;
    }

    // A message to Bo queued from its compose window, which closes.
    std::int64_t queueSend(const char* subject)
    {
        const std::int64_t draft = newDraft();
        ComposeView* view = openWindow(draft)->view();
        EXPECT_TRUE(view);
        QTest::keyClicks(view->header()->toField(), "bo@example.org");
        QTest::keyClicks(view->header()->subjectField(), subject);
        QTest::keyClicks(view->editor(), "Hej Bo!");
        const std::size_t before = model->pendingSends().entries().size();
        view->session().send(true);
        EXPECT_TRUE(testing::processEventsUntil(
            [&] { return model->pendingSends().entries().size() == before + 1; }, 10s));
        return draft;
    }

    std::size_t queuedSends() const
    {
        std::size_t sends = 0;
        for (const QueuedAction& entry : QueueStore(*store).queuedActions(std::nullopt)) {
            sends += entry.action.kind() == MailAction::Kind::send;
        }
        return sends;
    }

    std::unique_ptr<BannerStack> banners;
};

TEST_F(UndoSendAndTemplatesTest, UndoOnTheBannerBringsTheDraftBackBeforeTheSendStarts)
{
    banners = std::make_unique<BannerStack>(*model);
    banners->resize(560, 200);
    banners->show();
    const std::int64_t first = queueSend("Offert");
    const std::int64_t second = queueSend("");
    ASSERT_EQ(queuedSends(), 2u);

    // One banner per send, in the order queued, each counting down on the model's clock.
    std::vector<UndoSendBanner*> shown = banners->undoBanners();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->pending().draftId, first);
    EXPECT_EQ(shown[1]->pending().draftId, second);
    EXPECT_EQ(shown[0]->headline()->text(), "Sending in 10 s…");
    EXPECT_EQ(shown[0]->subjectLine()->text(), "Offert");
    EXPECT_FALSE(shown[1]->subjectLine()->isVisibleTo(shown[1]));
    EXPECT_FALSE(shown[0]->modeLine()->isVisibleTo(shown[0]));
    clock->advance(1200ms);
    EXPECT_TRUE(testing::processEventsUntil([&] { return shown[0]->headline()->text() == "Sending in 9 s…"; }, 5s))
        << shown[0]->headline()->text().toStdString();
    EXPECT_EQ(banners->layout()->contentsMargins().bottom(), BannerStack::bottomInset);

    // Undo inside the window: the draft is editable again and open, its send is gone, and the
    // other send's banner stays as it was.
    QTest::mouseClick(shown[0]->undoButton(), Qt::LeftButton);
    ASSERT_TRUE(testing::processEventsUntil([&] { return banners->undoBanners().size() == 1; }, 10s));
    EXPECT_EQ(banners->undoBanners().front(), shown[1]);
    EXPECT_EQ(queuedSends(), 1u);
    EXPECT_EQ(DraftStore(*store).draft(first)->state, Draft::State::editing);
    ComposeWindow* reopened = openWindow(first);
    ASSERT_TRUE(reopened->view());
    EXPECT_EQ(reopened->view()->session().subject(), "Offert");

    // The second runs out: 0 at its deadline, gone half a second later.
    clock->advance(9s);
    EXPECT_TRUE(testing::processEventsUntil(
        [&] { return banners->undoBanners().empty() || shown[1]->headline()->text() == "Sending in 0 s…"; }, 5s));
    clock->advance(600ms);
    EXPECT_TRUE(testing::processEventsUntil([&] { return banners->undoBanners().empty(); }, 5s));
    EXPECT_EQ(banners->layout()->contentsMargins().bottom(), 0);
    EXPECT_EQ(queuedSends(), 1u);
}

TEST_F(UndoSendAndTemplatesTest, ScheduledSendShowsItsTimeAndHowItIsHeldAndScreenshots)
{
    for (const auto& [language, locale] :
        {std::pair{"en", QLocale(QLocale::English)}, std::pair{"sv", QLocale(QLocale::Swedish, QLocale::Sweden)}}) {
        Translations::install(*QCoreApplication::instance(), locale);
        banners = std::make_unique<BannerStack>(*model);
        banners->resize(560, 260);
        model->pendingSends().didQueueSend(
            900, 1, "Kvartalsrapport", account, 10, clock->now() + 24h);
        model->pendingSends().didQueueSend(901, 2, "Offert", account, 10, std::nullopt);
        model->notices().show(qtTrId("compose.undo.tooLate"), Notice::Style::failure);
        std::vector<UndoSendBanner*> shown = banners->undoBanners();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_TRUE(shown[0]->modeLine()->isVisibleTo(shown[0]));
        EXPECT_EQ(shown[0]->modeLine()->text(), qtTrId("scheduled.mode.local"));
        EXPECT_FALSE(shown[0]->headline()->text().contains(QStringLiteral(" s…")));
        EXPECT_TRUE(banners->notice()->isVisibleTo(banners.get()));
        banners->show();
        testing::saveShot(*banners, (std::string("undo-banners-") + language).c_str());
        model->pendingSends().discard(900);
        model->pendingSends().discard(901);
        banners.reset();
    }
    Translations::install(*QCoreApplication::instance(), QLocale(QLocale::English));
}

TEST_F(UndoSendAndTemplatesTest, CtrlKInAComposeWindowOpensTheTemplatePickerThatFillsTheMessage)
{
    const TemplateStore templates(*store);
    templates.saveTemplate(MailTemplate{.name = "Offert", .subject = "Offert till {förnamn}",
        .body = "Hej {förnamn}!\nHär kommer offerten.", .createdAt = clock->now()});
    templates.saveTemplate(MailTemplate{.name = "Möte", .body = "Kan vi ses på torsdag?", .createdAt = clock->now()});
    templates.saveTemplate(MailTemplate{.name = "Semester", .body = "Jag är ledig.", .createdAt = clock->now()});
    ComposeWindow* window = openWindow(newDraft());
    ComposeView* view = window->view();
    ASSERT_TRUE(view);
    window->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
    window->window()->activateWindow();
    QTest::keyClicks(view->header()->toField(), "Bo Ek <bo.ek@example.org>");

    auto* menu = window->findChild<MenuBar*>();
    ASSERT_TRUE(menu);
    // The message actions do not reach through a compose window.
    menu->refresh();
    EXPECT_FALSE(menu->action(MenuBar::Entry::archive)->isEnabled());
    EXPECT_FALSE(menu->action(MenuBar::Entry::search)->isEnabled());
    menu->action(MenuBar::Entry::palette)->trigger();
    TemplatePicker* picker = view->templatePicker();
    ASSERT_TRUE(picker);
    EXPECT_FALSE(model->commands().palette());
    ASSERT_TRUE(testing::processEventsUntil([&] { return picker->list()->count() == 3; }, 10s));
    // Ordered by name.
    EXPECT_EQ(picker->list()->item(0)->text(), "Möte");
    EXPECT_EQ(picker->list()->height(), 3 * TemplatePicker::rowHeight);

    QTest::keyClicks(picker->searchField(), "ZZ");
    EXPECT_FALSE(picker->list()->isVisibleTo(picker));
    EXPECT_EQ(picker->emptyText()->text(), qtTrId("templates.noMatch"));
    picker->searchField()->clear();
    QTest::keyClicks(picker->searchField(), " e ");
    QTest::keyClick(picker->searchField(), Qt::Key_Up);
    EXPECT_EQ(picker->choice().chosen()->name, "Semester");
    QTest::keyClick(picker->searchField(), Qt::Key_Up);
    EXPECT_EQ(picker->choice().chosen()->name, "Offert");
    testing::saveShot(*picker, "template-picker-en");
    QTest::keyClick(picker->searchField(), Qt::Key_Return);

    EXPECT_TRUE(testing::processEventsUntil([&] { return !view->templatePicker(); }, 5s));
    EXPECT_EQ(view->session().subject(), "Offert till Bo");
    EXPECT_TRUE(view->editor()->toPlainText().contains("Hej Bo!\nHär kommer offerten."))
        << view->editor()->toPlainText().toStdString();
}

TEST_F(UndoSendAndTemplatesTest, QuickReplyFromThePaletteOpensTheReplyWithItsTemplatePicker)
{
    const std::int64_t inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    const std::int64_t message = addMessage(account, inbox, [](Message& stored) { stored.subject = "Offert"; });
    MainWindow main(*model);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    settle();
    model->list().setSelection(MailboxSelection::mailbox(inbox));
    show({message});
    model->list().setSelectedMessageId(message);

    QTest::keyClick(main.windowHandle(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(main.palette());
    QTest::keyClicks(main.palette()->queryField(), qtTrId("templates.quickReply"));
    QTest::keyClick(main.palette()->queryField(), Qt::Key_Return);

    ComposeWindow* window = nullptr;
    ASSERT_TRUE(testing::processEventsUntil(
        [&] {
            window = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* found = top->findChild<ComposeWindow*>(); found && found->view()) {
                    window = found;
                }
            }
            return window && window->view()->templatePicker();
        },
        10s));
    EXPECT_EQ(window->view()->session().subject(), "Re: Offert");
    // The window took the request, once.
    EXPECT_EQ(model->draftStarter().openTemplatePickerForDraft(), std::nullopt);
}

}  // namespace
}  // namespace corvane

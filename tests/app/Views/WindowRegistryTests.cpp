#include "Views/WindowRegistry.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLayout>
#include <QWindow>

#include <gtest/gtest.h>

namespace corvane {
namespace {

void processDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(WindowRegistryTest, OneComposeWindowPerDraftBroughtBackWhenAskedAgain)
{
    std::vector<std::int64_t> built;
    WindowRegistry registry([&](std::int64_t draftId) {
        built.push_back(draftId);
        return new QLabel(QString::number(draftId));
    });

    QWidget* first = registry.openCompose(7);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->isWindow());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("New Message"));
    EXPECT_EQ(first->size(), QSize(720, 600));
    ASSERT_NE(first->findChild<QLabel*>(), nullptr);
    EXPECT_EQ(first->findChild<QLabel*>()->text(), QStringLiteral("7"));

    first->hide();
    EXPECT_EQ(registry.openCompose(7), first);
    EXPECT_TRUE(first->isVisible());
    QWidget* second = registry.openCompose(8);
    EXPECT_NE(second, first);
    EXPECT_EQ(built, (std::vector<std::int64_t>{7, 8}));

    // Closing deletes the window; asking again builds a new one.
    first->close();
    processDeferredDeletes();
    QWidget* reopened = registry.openCompose(7);
    EXPECT_TRUE(reopened->isVisible());
    EXPECT_EQ(built, (std::vector<std::int64_t>{7, 8, 7}));
}

TEST(WindowRegistryTest, AComposeWindowOpensWhollyOnTheScreenOfAMainWindowAtItsEdge)
{
    QWidget main;
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect free = screen->availableGeometry();
    // Most of the main window lies beyond the screen's bottom right corner.
    main.setGeometry(free.right() - 150, free.bottom() - 100, 400, 300);
    main.show();
    WindowRegistry registry([](std::int64_t) { return new QLabel; });
    registry.setMainWindow(&main);

    // Centred on the main window as far as the screen allows: pushed in to its bottom right edges.
    for (QWidget* window : {registry.openCompose(1), registry.openSettings()}) {
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(free.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height();
        EXPECT_EQ(frame.right(), free.right());
        EXPECT_EQ(frame.bottom(), free.bottom());
    }
}

TEST(WindowRegistryTest, OneAccountSetupWindowPerTargetSizedByItsContent)
{
    WindowRegistry registry;
    const AccountSetupTarget empty;
    const AccountSetupTarget gmail{.guide = AccountSetupTarget::Guide::gmail};
    const AccountSetupTarget reenter{.guide = AccountSetupTarget::Guide::gmail, .accountId = 3};

    QWidget* newAccount = registry.openAccountSetup();
    EXPECT_EQ(registry.openAccountSetup(empty), newAccount);
    QWidget* gmailWindow = registry.openAccountSetup(gmail);
    QWidget* reenterWindow = registry.openAccountSetup(reenter);
    EXPECT_NE(gmailWindow, newAccount);
    EXPECT_NE(reenterWindow, gmailWindow);
    EXPECT_EQ(registry.openAccountSetup(AccountSetupTarget{.guide = AccountSetupTarget::Guide::gmail, .accountId = 3}),
        reenterWindow);

    EXPECT_EQ(newAccount->windowTitle(), QStringLiteral("Add Account"));
    EXPECT_EQ(newAccount->layout()->sizeConstraint(), QLayout::SetFixedSize);
}

TEST(WindowRegistryTest, OneSettingsWindowAndNoneLeftOpenByTheRegistry)
{
    QPointer<QWidget> compose;
    QPointer<QWidget> settings;
    {
        WindowRegistry registry;
        settings = registry.openSettings();
        EXPECT_EQ(registry.openSettings(), settings);
        compose = registry.openCompose(1);
    }
    processDeferredDeletes();
    EXPECT_TRUE(settings.isNull());
    EXPECT_TRUE(compose.isNull());
}

TEST(WindowRegistryTest, SetupAndSettingsWindowsOpenOverTheMainWindowCentredOnIt)
{
    QWidget main;
    main.setGeometry(50, 40, 700, 500);
    main.show();
    WindowRegistry registry(
        {}, [](const AccountSetupTarget&) { return new QLabel(QStringLiteral("setup")); },
        [] {
            auto* pane = new QLabel(QStringLiteral("settings"));
            pane->setFixedSize(640, 520);
            return pane;
        });
    registry.setMainWindow(&main);

    const AccountSetupTarget reenter{.accountId = 4};
    for (QWidget* window : {registry.openAccountSetup(), registry.openAccountSetup(reenter), registry.openSettings()}) {
        ASSERT_TRUE(window->isWindow());
        ASSERT_NE(window->windowHandle(), nullptr);
        EXPECT_EQ(window->windowHandle()->transientParent(), main.windowHandle());
        // Within a window frame's few pixels of the main window's centre.
        const QPoint offset = window->geometry().center() - main.geometry().center();
        EXPECT_LE(offset.manhattanLength(), 8) << window->windowTitle().toStdString();
    }

    // Compose windows stand on their own.
    EXPECT_EQ(registry.openCompose(1)->windowHandle()->transientParent(), nullptr);
}

}  // namespace
}  // namespace corvane

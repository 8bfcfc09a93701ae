#include "Views/WindowRegistry.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace corvane {

namespace {

// The entry for `key`, without the entries whose window has been closed and deleted since.
template <typename Key>
QPointer<QWidget>& slot(std::map<Key, QPointer<QWidget>>& windows, const Key& key)
{
    std::erase_if(windows, [](const auto& entry) { return entry.second.isNull(); });
    return windows[key];
}

}  // namespace

WindowRegistry::WindowRegistry(
    ComposeContent compose, AccountSetupContent accountSetup, SettingsContent settings, QObject* parent)
    : QObject(parent)
    , composeContent_(std::move(compose))
    , accountSetupContent_(std::move(accountSetup))
    , settingsContent_(std::move(settings))
{
}

WindowRegistry::~WindowRegistry()
{
    const auto closeAll = [](auto& windows) {
        for (auto& [key, window] : windows) {
            if (window) {
                window->close();
            }
        }
    };
    closeAll(composeWindows_);
    closeAll(accountSetupWindows_);
    if (settingsWindow_) {
        settingsWindow_->close();
    }
}

QWidget* WindowRegistry::openCompose(std::int64_t draftId)
{
    QPointer<QWidget>& window = slot(composeWindows_, draftId);
    if (!window) {
        window = makeWindow(composeContent_ ? composeContent_(draftId) : nullptr, false);
        window->setWindowTitle(qtTrId("compose.windowTitle"));
        window->resize(composeSize);
        placeOnScreen(window);
    }
    return present(window);
}

QWidget* WindowRegistry::openAccountSetup(const AccountSetupTarget& target)
{
    QPointer<QWidget>& window = slot(accountSetupWindows_, target);
    if (!window) {
        window = makeWindow(accountSetupContent_ ? accountSetupContent_(target) : nullptr, true);
        window->setWindowTitle(qtTrId("account.setup.windowTitle"));
        // Sized by its content, and never larger.
        window->layout()->setSizeConstraint(QLayout::SetFixedSize);
        placeOnScreen(window);
    }
    return present(window);
}

QWidget* WindowRegistry::openSettings()
{
    if (!settingsWindow_) {
        settingsWindow_ = makeWindow(settingsContent_ ? settingsContent_() : nullptr, true);
        settingsWindow_->setWindowTitle(qtTrId("settings.windowTitle"));
        placeOnScreen(settingsWindow_);
    }
    return present(settingsWindow_);
}

QWidget* WindowRegistry::present(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

QWidget* WindowRegistry::makeWindow(QWidget* content, bool overMain) const
{
    // A window over the main one is its child, which makes the main window its transient parent;
    // either way it goes when it is closed.
    auto* window = new QWidget(overMain ? mainWindow_.data() : nullptr, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto* body = new QVBoxLayout(window);
    body->setContentsMargins(QMargins());
    if (content) {
        body->addWidget(content);
    } else {
        body->addStretch();
    }
    return window;
}

void WindowRegistry::placeOnScreen(QWidget* window) const
{
    QScreen* screen = mainWindow_ ? mainWindow_->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QRect free = screen->availableGeometry();
    // A window given no size takes its content's.
    if (!window->testAttribute(Qt::WA_Resized)) {
        window->adjustSize();
    }
    // The frame, where the platform knows it before the window is shown.
    window->winId();
    const QMargins frame = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    window->resize(window->size().boundedTo(free.size().shrunkBy(frame)));
    QRect placed(QPoint(), window->size().grownBy(frame));
    placed.moveCenter(mainWindow_ ? mainWindow_->frameGeometry().center() : free.center());
    placed.moveLeft(std::max(free.left(), std::min(placed.left(), free.right() + 1 - placed.width())));
    placed.moveTop(std::max(free.top(), std::min(placed.top(), free.bottom() + 1 - placed.height())));
    // move() places the frame's top left corner.
    window->move(placed.topLeft());
}

}  // namespace corvane

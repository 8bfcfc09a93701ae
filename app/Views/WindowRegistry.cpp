#include "Views/WindowRegistry.h"

#include <QLayout>
#include <QVBoxLayout>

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
        window = makeWindow(composeContent_ ? composeContent_(draftId) : nullptr);
        window->setWindowTitle(qtTrId("compose.windowTitle"));
        window->resize(composeSize);
    }
    return present(window);
}

QWidget* WindowRegistry::openAccountSetup(const AccountSetupTarget& target)
{
    QPointer<QWidget>& window = slot(accountSetupWindows_, target);
    if (!window) {
        window = makeWindow(accountSetupContent_ ? accountSetupContent_(target) : nullptr);
        window->setWindowTitle(qtTrId("account.setup.windowTitle"));
        // Sized by its content, and never larger.
        window->layout()->setSizeConstraint(QLayout::SetFixedSize);
    }
    return present(window);
}

QWidget* WindowRegistry::openSettings()
{
    if (!settingsWindow_) {
        settingsWindow_ = makeWindow(settingsContent_ ? settingsContent_() : nullptr);
        settingsWindow_->setWindowTitle(qtTrId("settings.windowTitle"));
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

QWidget* WindowRegistry::makeWindow(QWidget* content)
{
    // A top-level window has no parent to own it: it owns itself and goes when it is closed.
    auto* window = new QWidget(nullptr, Qt::Window);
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

}  // namespace corvane

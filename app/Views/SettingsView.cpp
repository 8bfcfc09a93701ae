/*
 * Builds the settings tabs from two parallel lists: tabs() supplies title and symbol, and the
 * constructor's array supplies the pane at the same position. A loop joins them by index and puts
 * a placeholder where the pane is null. Panes are all created up front, before the first tab is
 * added.
 */
#include "Views/SettingsView.h"

#include "Views/Icons.h"
#include "Views/Settings/ComposeSettingsView.h"
#include "Views/Settings/GeneralSettingsView.h"
#include "Views/Settings/MailSettingsView.h"
#include "Views/Settings/PlaceholderPanel.h"
#include "Views/Settings/RulesSettingsView.h"
#include "Views/Settings/ScreenerSettingsView.h"
#include "Views/Settings/ShortcutSettingsView.h"
#include "Views/Settings/TemplateSettingsView.h"

#include <QCoreApplication>

namespace corvane {

// Holds translation ids, not finished texts; QT_TRID_NOOP marks them for the translation tools,
// and the constructor looks them up. The array is static, so the returned reference stays valid.
const std::array<SettingsView::Tab, 10>& SettingsView::tabs()
{
    static constexpr std::array<Tab, 10> all{{
        {QT_TRID_NOOP("settings.general"), "gearshape"},
        {QT_TRID_NOOP("settings.accounts"), "at"},
        {QT_TRID_NOOP("settings.mail"), "tray.2"},
        {QT_TRID_NOOP("shortcuts.settings"), "keyboard"},
        {QT_TRID_NOOP("rules.settings"), "line.3.horizontal.decrease.circle"},
        {QT_TRID_NOOP("screener.settings"), "person.crop.circle.badge.questionmark"},
        {QT_TRID_NOOP("settings.compose"), "square.and.pencil"},
        {QT_TRID_NOOP("templates.settings"), "text.badge.plus"},
        {QT_TRID_NOOP("settings.privacy"), "hand.raised"},
        {QT_TRID_NOOP("settings.ai"), "sparkles"},
    }};
    return all;
}

SettingsView::SettingsView(AppModel& model, OpenAccountSetup openAccountSetup, QWidget* parent)
    : QTabWidget(parent)
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(qtTrId("settings.windowTitle"));
    // Comes before the panes because some of them fetch icons while being constructed.
    Icons::ensureTheme();
    AppContext& context = model.context();
    // The order must match tabs(), since nothing but the index links them: index 3 is the shortcut
    // pane and its keyboard symbol. The null entries at 8 and 9 become placeholders for privacy
    // and AI.
    const std::array<QWidget*, 10> panes{
        new GeneralSettingsView(context, this),
        new AccountsSettingsView(model, std::move(openAccountSetup), this),
        new MailSettingsView(context, this),
        new ShortcutSettingsView(context, this),
        new RulesSettingsView(model, this),
        new ScreenerSettingsView(model, this),
        new ComposeSettingsView(model, this),
        new TemplateSettingsView(model, this),
        nullptr,
        nullptr,
    };
    for (std::size_t index = 0; index < tabs().size(); ++index) {
        const Tab& tab = tabs()[index];
        const QString title = QCoreApplication::translate(nullptr, tab.title);
        const QString symbol = QString::fromLatin1(tab.symbol);
        QWidget* pane = panes[index];
        if (!pane) {
            pane = new PlaceholderPanel(title, qtTrId("settings.placeholder"), symbol, this);
        }
        addTab(pane, Icons::icon(symbol), title);
    }
    setFixedSize(paneSize);
}

}  // namespace corvane

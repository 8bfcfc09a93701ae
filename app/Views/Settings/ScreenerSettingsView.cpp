/*
 * Shows one section per account with the screener's switch, its folder and its blocked senders.
 * Data takes one path: reload asks AutomationReads for the pane of all current accounts, and the
 * callback hands it to showPane, which replaces every section. The widgets write to the automation
 * actions and then call reload, so the pane follows the store and not the widgets' own state.
 * Signals from the automation, the sidebar and the app context lead to the same reload.
 */
#include "Views/Settings/ScreenerSettingsView.h"

#include "App/AppModel.h"
#include "App/Automation/ScreenerFolders.h"
#include "Views/Automation/ScreenerFolderPicker.h"
#include "Views/PlainLabel.h"
#include "Views/Settings/SettingsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {

namespace {

QString dayText(std::chrono::system_clock::time_point time)
{
    // Fractions of a second are dropped, and the date is then taken in local time. For example,
    // 90061 seconds after the epoch is 2 January 1970 in UTC.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(seconds).date(), QLocale::ShortFormat);
}

}  // namespace

ScreenerSettingsView::ScreenerSettingsView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , sections_(nullptr)
{
    setObjectName(QStringLiteral("screenerSettings"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(QMargins());
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    QVBoxLayout* page = SettingsForm::page(*content);
    QFormLayout* intro = SettingsForm::section(*page, qtTrId("screener.settings"), "intro");
    intro->addRow(SettingsForm::note(qtTrId("screener.settings.intro"), content));
    // This container holds the account sections and nothing else, so showPane can empty its layout
    // and leave the introduction alone.
    sections_ = new QWidget(content);
    sections_->setObjectName(QStringLiteral("accounts"));
    auto* column = new QVBoxLayout(sections_);
    column->setContentsMargins(QMargins());
    column->setSpacing(12);
    page->addWidget(sections_);
    page->addStretch(1);
    scroll->setWidget(content);

    // These three signals may arrive in any order or close together. Each reload starts from the
    // current accounts and each answer replaces all sections, so repeats do no harm beyond the
    // extra work.
    connect(&model.automation(), &AutomationActions::automationRevisionChanged, this, &ScreenerSettingsView::reload);
    connect(&model.sidebar(), &SidebarState::accountTreesChanged, this, &ScreenerSettingsView::reload);
    connect(&model.context(), &AppContext::stateChanged, this, &ScreenerSettingsView::reload);
}

void ScreenerSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    reload();
}

void ScreenerSettingsView::reload()
{
    // Only the ids go with the read. showPane looks the accounts up again, so its sections match
    // the accounts known when the answer arrives.
    std::vector<std::int64_t> accountIds;
    for (const AccountTree& tree : model_.sidebar().accountTrees()) {
        accountIds.push_back(tree.id());
    }
    model_.automationReads().screenerPane(
        std::move(accountIds), this, [this](AutomationReads::ScreenerPane pane) { showPane(pane); });
}

void ScreenerSettingsView::showPane(const AutomationReads::ScreenerPane& pane)
{
    QLayout* column = sections_->layout();
    while (QLayoutItem* item = column->takeAt(0)) {
        // Later: the read may follow a click inside the section.
        if (QWidget* widget = item->widget()) {
            // Hidden at once, because deletion waits for the event loop and the old section would
            // otherwise stay visible beside the new one.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const std::vector<AccountTree>& trees = model_.sidebar().accountTrees();
    // Without accounts a single note stands in for the sections, and the pane's data is not used.
    if (trees.empty()) {
        auto* none = new QGroupBox(sections_);
        none->setObjectName(QStringLiteral("noAccounts"));
        auto* box = new QVBoxLayout(none);
        box->addWidget(SettingsForm::note(qtTrId("screener.settings.noAccounts"), none));
        column->addWidget(none);
        return;
    }
    for (const AccountTree& tree : trees) {
        column->addWidget(accountSection(tree.account, pane));
    }
}

// Builds the section of one account from the pane that was read. Each widget gets its stored value
// before its signal is connected, and the handlers capture the account id, not the account, whose
// reference may be gone by the time of a click.
QWidget* ScreenerSettingsView::accountSection(const Account& account, const AutomationReads::ScreenerPane& pane)
{
    const std::int64_t accountId = account.id.value_or(0);
    const auto stored = pane.settings.find(accountId);
    // An account with no stored settings, such as one added since the read, is shown with the
    // defaults of Screener::Settings.
    const Screener::Settings settings = stored == pane.settings.end() ? Screener::Settings{} : stored->second;

    // A name as written: an "&" in it is no shortcut mark.
    auto* section = new QGroupBox(ScreenerFolders::accountTitle(account).replace(QLatin1Char('&'), QLatin1String("&&")), sections_);
    section->setObjectName(QStringLiteral("account-%1").arg(accountId));
    auto* column = new QVBoxLayout(section);
    auto* form = new QFormLayout;
    column->addLayout(form);

    auto* enabled = new QCheckBox(qtTrId("screener.enabled"), section);
    enabled->setObjectName(QStringLiteral("screenerEnabled"));
    enabled->setChecked(settings.enabled);
    // If this were connected before setChecked, building a section for an enabled screener would
    // write the setting and reload, which would build the section again.
    connect(enabled, &QCheckBox::toggled, this, [this, accountId](bool on) {
        model_.automation().setScreener(accountId, on);
        reload();
    });
    form->addRow(enabled);

    // A stored folder that is no longer offered (deleted, or no longer archive or custom) shows
    // as no folder, so the user sees a new one is needed.
    QComboBox* folder
        = ScreenerFolderPicker::make(ScreenerFolders::folders(model_.sidebar().accountTrees(), accountId), section);
    ScreenerFolderPicker::select(*folder, settings.blockedFolderId);
    // activated fires for the user's choice only, so the select call above writes nothing.
    connect(folder, &QComboBox::activated, this, [this, accountId, folder] {
        // "Choose a folder" does nothing: a chosen folder is not cleared here.
        if (const std::optional<std::int64_t> chosen = ScreenerFolderPicker::chosen(*folder)) {
            model_.automation().setScreenerFolder(accountId, *chosen);
        }
        // Runs even when nothing was chosen: the rebuilt section then shows the stored folder
        // again in place of the empty choice.
        reload();
    });
    form->addRow(qtTrId("screener.folder"), folder);

    // pane.blocked mixes the senders of all accounts, so each section picks out its own. An
    // address blocked in two accounts has an entry in each.
    for (const Screener::Sender& sender : pane.blocked) {
        if (sender.accountId != accountId) {
            continue;
        }
        auto* row = new QWidget(section);
        row->setObjectName(QStringLiteral("blockedSender"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(QMargins());
        auto* lines = new QVBoxLayout;
        lines->setSpacing(2);
        auto* address = new PlainLabel(row);
        address->setText(QString::fromStdString(sender.address));
        lines->addWidget(address);
        lines->addWidget(SettingsForm::note(
            qtTrId("screener.blockedSince ").arg(dayText(sender.firstSeen)), row, SettingsForm::TextSize::caption));
        // The stretch gives the texts the spare width and keeps the button at the far edge.
        line->addLayout(lines, 1);
        auto* forget = new QPushButton(qtTrId("screener.forget"), row);
        forget->setObjectName(QStringLiteral("forget"));
        forget->setToolTip(qtTrId("screener.forget.help"));
        // The sender is captured by value, because the pane it comes from lives only as long as
        // the read's callback. The reload then shows the list as stored after the reset.
        connect(forget, &QPushButton::clicked, this, [this, sender] {
            model_.automation().resetScreenerSender(sender);
            reload();
        });
        line->addWidget(forget, 0, Qt::AlignVCenter);
        column->addWidget(row);
    }
    column->addWidget(
        SettingsForm::note(qtTrId("screener.account.footer"), section, SettingsForm::TextSize::caption));
    return section;
}

}  // namespace corvane

/*
 * Keeps the reader's automation banners in step with the model. The model's signals and
 * setMessage() lead to reload(), which compares key() with loadedFor_ and asks the store for the
 * banners when the two differ. The answer goes to rebuild(), which throws the old rows away and
 * makes new ones with screenerBanner() and followUpBanner(). The buttons hold copies of the
 * message or reminder they were built for and call the model directly; they do not touch the rows,
 * which change when the model's signals bring a new read.
 */
#include "Views/Reader/AutomationBanners.h"

#include "App/AppModel.h"
#include "App/Automation/AutomationBannerContent.h"
#include "App/Automation/DaysText.h"
#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"
#include "Views/Reader/ReaderStyle.h"
#include "Views/Reader/RoundedPanel.h"
#include "Views/WrappingText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

QColor faint(QColor color)
{
    // The colour came in by value, so the caller's own stays opaque and can still tint the symbol.
    color.setAlphaF(0.08);
    return color;
}

QLabel* symbol(const QString& name, const QColor& tint, int side, QWidget* parent)
{
    auto* label = new PlainLabel(parent);
    label->setObjectName(QStringLiteral("symbol"));
    label->setProperty("symbol", name);
    label->setPixmap(Icons::tinted(name, tint).pixmap(side, side));
    return label;
}

QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

}  // namespace

AutomationBanners::AutomationBanners(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("automationBanners"));
    Icons::ensureTheme();
    // rebuild() finds this column again through layout(), so it must remain the widget's own
    // layout and hold nothing but banners.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(QMargins());
    column->setSpacing(8);
    setVisible(false);
    connect(&model.automation(), &AutomationActions::automationRevisionChanged, this, &AutomationBanners::reload);
    connect(&model.sidebar(), &SidebarState::screenerPendingCountChanged, this, &AutomationBanners::reload);
    // The state is not part of key(), so this signal matters after a read that could not start:
    // loadedFor_ was left alone then, and the same key is tried again. Once a read has started, it
    // changes nothing.
    connect(&model.context(), &AppContext::stateChanged, this, &AutomationBanners::reload);
}

void AutomationBanners::setMessage(std::optional<Message> message)
{
    // Only the id counts. A new copy of the shown message replaces message_, but the rows stay,
    // and their buttons keep the copy they were made with.
    const bool same = message && message_ && message->id == message_->id;
    message_ = std::move(message);
    if (!same) {
        // Nothing of the message shown before stays while the new one loads.
        rebuild({});
        // Without this, showing a message, then nothing, then the same message would find its old
        // key here, skip the read and leave the banners empty.
        loadedFor_.clear();
        reload();
    }
}

// Message 42 at revision 7 with 3 waiting senders gives "42-7-3". A change in any of the three
// gives another key, which both starts a new read and makes the answers to earlier ones stale.
QString AutomationBanners::key() const
{
    return QStringLiteral("%1-%2-%3")
        .arg(message_ ? message_->id.value_or(0) : 0)
        .arg(model_.automation().automationRevision())
        .arg(model_.sidebar().screenerPendingCount());
}

void AutomationBanners::reload()
{
    if (!message_ || !message_->id) {
        return;
    }
    const QString wanted = key();
    if (wanted == loadedFor_) {
        return;
    }
    // Not ready: the banners stay as they are until the store is.
    if (model_.automationReads().banners(*message_->id, this, [this, wanted](AutomationReads::Banners loaded) {
            // The key is worked out afresh when the answer arrives. If the revision went from 7 to
            // 8 meanwhile, "42-7-3" no longer equals "42-8-3", and the answer is dropped in favour
            // of the read for the newer key.
            if (wanted == key()) {
                rebuild(loaded);
            }
        })) {
        // Set only once the read was accepted; setting it earlier would make a refused read look
        // done, and no later signal would try it again.
        loadedFor_ = wanted;
    }
}

void AutomationBanners::rebuild(const AutomationReads::Banners& loaded)
{
    QLayout* column = layout();
    while (QLayoutItem* item = column->takeAt(0)) {
        // Later: the change may come from a click on one of these buttons.
        if (QWidget* widget = item->widget()) {
            // The widget stays a child until the event loop deletes it, so it is hidden now to
            // keep it from being drawn beside its replacement.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands the item over to the caller. Deleting it frees the layout's entry only,
        // not the widget inside.
        delete item;
    }
    const AutomationBannerContent content = AutomationBannerContent::make(
        message_ ? message_->fromAddr : std::string(), loaded.screener, loaded.reminder);
    if (content.showsScreener()) {
        column->addWidget(screenerBanner(content.screenerDetail));
    }
    if (content.followUp) {
        // The reminder is dereferenced unchecked: this relies on make() giving a follow-up only
        // when it was passed a reminder.
        column->addWidget(
            followUpBanner(*loaded.reminder, content.followUp->due, content.followUp->symbol, content.followUp->text));
    }
    setVisible(!content.empty());
}

QWidget* AutomationBanners::screenerBanner(const QString& detail)
{
    const QColor accent = DesignTokens::color(CVColor::accentDefault);
    auto* banner = new RoundedPanel(faint(accent), 8, this);
    banner->setObjectName(QStringLiteral("screenerBanner"));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    // One and a half times the text height, in whole pixels: a font 17 high gives 51 / 2 = 25.
    row->addWidget(symbol(QStringLiteral("person.crop.circle.badge.questionmark"), accent,
                       fontMetrics().height() * 3 / 2, banner),
        0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* title = new PlainLabel(qtTrId("screener.banner.title"), banner);
    title->setFont(ReaderStyle::calloutMedium(font()));
    lines->addWidget(title);
    // The sender's address may be one long word.
    auto* address = new WrappingText(detail, banner);
    address->setObjectName(QStringLiteral("screenerDetail"));
    address->setFont(ReaderStyle::caption(font()));
    ReaderStyle::secondaryText(*address);
    lines->addWidget(address);
    row->addLayout(lines, 1);
    row->addSpacing(8);

    // Copied so that a click acts on the sender this banner asks about, even if message_ has been
    // replaced since. The caller must have a message set, as the optional is not checked here.
    const Message message = *message_;
    AutomationActions* automation = &model_.automation();
    QPushButton* block = button(qtTrId("screener.block"), "screenerBlock", banner);
    connect(block, &QPushButton::clicked, this, [automation, message] { automation->blockSender(message); });
    row->addWidget(block);
    QPushButton* approve = button(qtTrId("screener.approve"), "screenerApprove", banner);
    approve->setDefault(true);
    connect(approve, &QPushButton::clicked, this, [automation, message] { automation->approveSender(message); });
    row->addWidget(approve);
    return banner;
}

QWidget* AutomationBanners::followUpBanner(
    const FollowUp::Reminder& reminder, bool due, const QString& symbolName, const QString& text)
{
    const QColor tint = DesignTokens::color(due ? CVColor::statusWarning : CVColor::accentDefault);
    auto* banner = new RoundedPanel(faint(tint), 8, this);
    banner->setObjectName(QStringLiteral("followUpBanner"));
    banner->setProperty("due", due);
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(12);
    row->addWidget(symbol(symbolName, tint, fontMetrics().height(), banner), 0, Qt::AlignVCenter);
    auto* label = new PlainLabel(text, banner);
    label->setObjectName(QStringLiteral("followUpText"));
    label->setFont(ReaderStyle::callout(font()));
    row->addWidget(label, 1);
    row->addSpacing(8);

    // The handlers keep this pointer and a copy of the reminder, since the reference passed in
    // belongs to the loaded answer and may be gone by the time of a click.
    FollowUps* followUps = &model_.followUps();
    if (due) {
        auto* again = new QToolButton(banner);
        again->setObjectName(QStringLiteral("followUpAgain"));
        again->setText(qtTrId("followup.again"));
        // The button has no action of its own, so a press opens the menu at once.
        again->setPopupMode(QToolButton::InstantPopup);
        // setMenu() does not take ownership; the parent given here is what deletes the menu along
        // with the button.
        auto* menu = new QMenu(again);
        for (const int days : AutomationBannerContent::againDays) {
            QAction* entry = menu->addAction(DaysText{.days = days}.text(QLocale()));
            entry->setObjectName(QStringLiteral("again-%1").arg(days));
            // The number of days is captured by value, so each entry keeps its own.
            connect(entry, &QAction::triggered, this,
                [followUps, reminder, days] { followUps->remindAgain(reminder, days); });
        }
        again->setMenu(menu);
        row->addWidget(again);
        QPushButton* done = button(qtTrId("followup.done"), "followUpDone", banner);
        connect(done, &QPushButton::clicked, this, [followUps, reminder] { followUps->dismissFollowUp(reminder); });
        row->addWidget(done);
    } else {
        QPushButton* remove = button(qtTrId("followup.remove"), "followUpRemove", banner);
        connect(remove, &QPushButton::clicked, this, [followUps, reminder] { followUps->cancelFollowUp(reminder); });
        row->addWidget(remove);
    }
    return banner;
}

}  // namespace corvane

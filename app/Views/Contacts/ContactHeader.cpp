/*
 * Shows who the selected contact is, with mail counts and tabs, and keeps this in step with the
 * list's selection. A selection change passes the contact's address to setEmail(), which shows the
 * bare address at once, starts a load and fills in the rest when the answer arrives. Answers for
 * an address that has since been replaced are dropped. The tab state lives in ListSelection: a
 * click writes it there, and its change signal checks the matching button.
 */
#include "Views/Contacts/ContactHeader.h"

#include "App/Contacts/ContactActions.h"
#include "App/Contacts/ContactPresentation.h"
#include "App/ListSelection.h"
#include "App/LocaleNumber.h"
#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

// Takes the font by value and returns the changed copy, so sizes stay relative to the widget's own
// font. Leaving out the weight resets it to normal.
QFont scaled(QFont font, double factor, QFont::Weight weight = QFont::Normal)
{
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

// Builds the pill for one account: a dot in the account's colour, then its address and message
// count. The parent owns the result.
QWidget* chip(const ContactDetails::PerAccount& account, QWidget* parent)
{
    auto* chip = new QWidget(parent);
    chip->setObjectName(QStringLiteral("accountChip"));
    chip->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(4);
    auto* dot = new PlainLabel(chip);
    dot->setPixmap(Icons::dot(DesignTokens::accountColor(account.color), 7).pixmap(7, 7));
    // Passing both values to one arg() call fills the placeholders in a single pass, so a "%2"
    // inside an address would not be mistaken for the count's place.
    auto* text = new PlainLabel(qtTrId("contacts.accountChip ")
                                .arg(QString::fromStdString(account.accountEmail), localeNumber(account.messageCount)),
        chip);
    text->setFont(scaled(text->font(), 0.85));
    row->addWidget(dot);
    row->addWidget(text);
    chip->setAccessibleName(text->text());
    // The radius depends on the finished content, so the height is measured after the labels are
    // added. Half of it makes the ends round: a chip 20 high gets a radius of 10.
    const int height = chip->sizeHint().height();
    chip->setStyleSheet(QStringLiteral("#accountChip { background: %1; border-radius: %2px; }")
                            .arg(DesignTokens::styleColor(CVColor::bgSunken))
                            .arg(height / 2));
    return chip;
}

}  // namespace

ContactHeader::ContactHeader(ContactActions& contacts, ListSelection& list, QWidget* parent)
    : QWidget(parent)
    , contacts_(contacts)
    , list_(list)
    , badge_(new PlainLabel(this))
    , name_(new PlainLabel(this))
    , address_(new PlainLabel(this))
    , summary_(new PlainLabel(this))
    , chipArea_(new QScrollArea(this))
    , tabs_(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("contactHeader"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* identity = new QHBoxLayout;
    identity->setSpacing(12);
    badge_->setObjectName(QStringLiteral("initials"));
    badge_->setFixedSize(40, 40);
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setFont(scaled(badge_->font(), 1.1, QFont::DemiBold));
    badge_->setStyleSheet(
        QStringLiteral("background: %1; color: %2; border-radius: 20px;")
            .arg(DesignTokens::styleColor(CVColor::accentSubtle), DesignTokens::styleColor(CVColor::accentDefault)));
    identity->addWidget(badge_);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    name_->setObjectName(QStringLiteral("contactName"));
    name_->setFont(scaled(name_->font(), 1.1, QFont::DemiBold));
    address_->setObjectName(QStringLiteral("contactAddress"));
    address_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    address_->setStyleSheet(QStringLiteral("color: %1;").arg(DesignTokens::styleColor(CVColor::textSecondary)));
    names->addWidget(name_);
    names->addWidget(address_);
    identity->addLayout(names);
    identity->addStretch(1);
    auto* write = new QToolButton(this);
    write->setObjectName(QStringLiteral("writeToContact"));
    write->setIcon(Icons::icon(QStringLiteral("square.and.pencil")));
    write->setText(qtTrId("contacts.write"));
    write->setToolTip(qtTrId("contacts.write"));
    write->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    identity->addWidget(write);
    column->addLayout(identity);
    // The address and name are read at the moment of the click, so one connection serves whichever
    // contact is shown. Until the details have loaded, or if there are none, the name passed is
    // empty.
    connect(write, &QToolButton::clicked, this,
        [this] { contacts_.writeTo(email_, details_ ? QString::fromStdString(details_->name) : QString()); });

    summary_->setObjectName(QStringLiteral("contactSummary"));
    summary_->setFont(scaled(summary_->font(), 0.85));
    summary_->setStyleSheet(QStringLiteral("color: %1;").arg(DesignTokens::styleColor(CVColor::textSecondary)));
    column->addWidget(summary_);
    // One line that scrolls sideways: chips that do not fit are reached by scrolling.
    chipArea_->setObjectName(QStringLiteral("accountChips"));
    chipArea_->setFrameShape(QFrame::NoFrame);
    chipArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the inner row follow the size its layout asks for, as chips are added and removed
    // later.
    chipArea_->setWidgetResizable(true);
    auto* chipRow = new QWidget(chipArea_);
    chips_ = new QHBoxLayout(chipRow);
    chips_->setContentsMargins(QMargins());
    chips_->setSpacing(4);
    chipArea_->setWidget(chipRow);
    column->addWidget(chipArea_);

    auto* tabRow = new QWidget(this);
    tabRow->setObjectName(QStringLiteral("contactTabs"));
    tabRow->setAccessibleName(qtTrId("contacts.tab"));
    auto* tabLayout = new QHBoxLayout(tabRow);
    tabLayout->setContentsMargins(QMargins());
    tabLayout->setSpacing(0);
    for (const QString& title : {qtTrId("contacts.tab.mail"), qtTrId("contacts.tab.attachments")}) {
        auto* tab = new QPushButton(title, tabRow);
        tab->setCheckable(true);
        // The number of buttons added so far serves as the id: 0 for mail, 1 for attachments. The
        // click handler and showTab() rely on these ids, so a new or reordered tab means changing
        // both.
        tabs_->addButton(tab, tabs_->buttons().size());
        tabLayout->addWidget(tab);
    }
    tabLayout->addStretch(1);
    column->addWidget(tabRow);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(DesignTokens::styleColor(CVColor::borderSubtle)));
    column->addWidget(divider);
    // idClicked fires on a click but not on setChecked(), so showTab() can check a button without
    // writing the state back.
    connect(tabs_, &QButtonGroup::idClicked, this, [this](int id) { list_.setContactShowsAttachments(id == 1); });
    connect(&list_, &ListSelection::contactShowsAttachmentsChanged, this, &ContactHeader::showTab);
    connect(&list_, &ListSelection::selectionChanged, this, &ContactHeader::followSelection);
    // The signals report later changes only, so the state that already holds is taken over here.
    showTab();
    followSelection();
}

void ContactHeader::followSelection()
{
    const std::optional<MailboxSelection>& selection = list_.selection();
    const std::optional<std::string> address = selection ? selection->contactAddress() : std::nullopt;
    if (!address) {
        // Clearing the address makes a late answer fail the comparison in setEmail(), and makes
        // choosing the same contact again load its statistics anew.
        email_.clear();
        details_.reset();
        hide();
        return;
    }
    // The labels are brought up to date before the band becomes visible, so the previous contact
    // does not flash up.
    setEmail(QString::fromStdString(*address));
    show();
}

void ContactHeader::setEmail(const QString& email)
{
    // The selection may signal again for the same contact; the early return keeps the details on
    // screen and avoids a second load.
    if (email == email_) {
        return;
    }
    email_ = email;
    // Another correspondent's name must never stand beside this address, even briefly.
    details_.reset();
    showDetails();
    // The handler keeps its own copy of the address it asked for. If A is selected and then B, A's
    // answer finds email_ holding B and is discarded, so it neither replaces B's details nor emits
    // detailsLoaded.
    contacts_.loadDetails(email, this, [this, email](std::optional<ContactDetails> details) {
        if (email != email_) {
            return;
        }
        details_ = std::move(details);
        showDetails();
        emit detailsLoaded();
    });
}

// Runs twice for a new address: first with details_ empty, which hides the summary and chips, and
// again when the answer is in. It rebuilds the chips from scratch, so it may be called at any time
// after construction.
void ContactHeader::showDetails()
{
    const QString name = ContactPresentation::displayName(email_, details_);
    badge_->setText(ContactPresentation::initials(name));
    name_->setText(name);
    address_->setText(email_);
    // The separate address line appears only once a non-empty name has been loaded.
    address_->setVisible(details_ && !details_->name.empty());
    summary_->setVisible(details_.has_value());
    chipArea_->setVisible(details_.has_value());
    // The row also holds the trailing stretch, whose widget() is null; deleting null does nothing,
    // so one loop clears both kinds of item.
    while (QLayoutItem* item = chips_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Everything below reads details_, which holds no value while loading or when nothing was
    // found.
    if (!details_) {
        return;
    }
    summary_->setText(
        qtTrId("contacts.summary ").arg(localeNumber(details_->messageCount), localeNumber(details_->attachmentCount)));
    // New chips show only once the event loop runs, so the row's height comes from them.
    int height = 0;
    for (const ContactDetails::PerAccount& account : details_->accounts) {
        QWidget* added = chip(account, chipArea_->widget());
        height = std::max(height, added->sizeHint().height());
        chips_->addWidget(added);
    }
    // Keeps the chips at their own width on the left. The loop above removed the previous stretch,
    // so a new one is needed after each rebuild.
    chips_->addStretch(1);
    // The strip is as tall as its tallest chip; with no accounts the height is 0 and it takes up
    // no room of its own.
    chipArea_->setFixedHeight(height);
}

void ContactHeader::showTab()
{
    // A QButtonGroup is exclusive by default, so checking one tab unchecks the other.
    tabs_->button(list_.contactShowsAttachments() ? 1 : 0)->setChecked(true);
}

}  // namespace corvane

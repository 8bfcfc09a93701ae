/*
 * Lays out a message's attachments as a row of chips, with an optional button beside them that
 * saves several at once. The chips sit in a scroll area that takes the spare width, so the button
 * keeps its place however many there are. The strip holds no saving logic: chips, button and menu
 * entries call copies of the callbacks passed in. Loading and busy states are read at construction
 * only.
 */
#include "Views/Reader/AttachmentStrip.h"

#include "App/Reader/AttachmentStripContent.h"
#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/PlainToolTip.h"
#include "Views/Reader/AttachmentChip.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>

namespace corvane {

AttachmentStrip::AttachmentStrip(const std::vector<Attachment>& attachments, Actions actions,
    std::optional<std::int64_t> loadingId, std::optional<SaveAll> saveAll, const QLocale& locale, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("attachmentStrip"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("chips"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto* chips = new QWidget(scroll);
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    for (const Attachment& attachment : attachments) {
        // Without a loading id no chip is marked busy. The callbacks and the attachment are
        // captured by value, because the constructor's arguments may be gone by the time of a
        // click.
        auto* chip = new AttachmentChip(
            attachment, loadingId && attachment.id == loadingId,
            [preview = actions.preview, attachment] { preview(attachment); },
            [save = actions.save, attachment] { save(attachment); }, locale, chips);
        chipRow->addWidget(chip, 0, Qt::AlignVCenter);
        chips_.push_back(chip);
    }
    // The stretch takes the leftover width, so a few chips stay together at the start of the row.
    chipRow->addStretch(1);
    scroll->setWidget(chips);
    // With both scroll bars off, the area is fixed to the height the chips ask for. This has to
    // come after the loop, since the hint depends on the chips added.
    scroll->setFixedHeight(chips->sizeHint().height());
    row->addWidget(scroll, 1);

    if (saveAll) {
        saveAllControl_ = makeSaveAll(*saveAll, locale);
        // Null means that the content called for no button, and the row then holds the chips
        // alone.
        if (saveAllControl_) {
            row->addWidget(saveAllControl_, 0, Qt::AlignVCenter);
        }
    }
}

QWidget* AttachmentStrip::makeSaveAll(const SaveAll& saveAll, const QLocale& locale)
{
    const SaveAllContent content = SaveAllContent::make(saveAll.messageCount, saveAll.threadCount, locale);
    if (content.control == SaveAllContent::Control::none) {
        return nullptr;
    }
    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("saveAll"));
    button->setIcon(
        Icons::tinted(QStringLiteral("square.and.arrow.down.on.square"), DesignTokens::color(CVColor::textPrimary)));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setText(content.label);
    button->setToolTip(plainToolTip(content.help));
    // Disabling the button also blocks its menu, so neither save can be started while one is busy.
    button->setEnabled(!saveAll.busy);
    // Only the thread control saves the thread on a click; the message and menu controls both save
    // the message. The lambda copies the chosen function, not the reference, so it stays valid
    // after saveAll is gone.
    const auto& clicked = content.control == SaveAllContent::Control::thread ? saveAll.saveThread : saveAll.saveMessage;
    connect(button, &QToolButton::clicked, this, [clicked] { clicked(); });
    if (content.control == SaveAllContent::Control::menu) {
        auto* menu = new QMenu(button);
        QAction* message = menu->addAction(content.messageEntry);
        message->setObjectName(QStringLiteral("saveMessage"));
        connect(message, &QAction::triggered, this, [saveMessage = saveAll.saveMessage] { saveMessage(); });
        QAction* thread = menu->addAction(content.threadEntry);
        thread->setObjectName(QStringLiteral("saveThread"));
        connect(thread, &QAction::triggered, this, [saveThread = saveAll.saveThread] { saveThread(); });
        button->setMenu(menu);
        // The button itself saves the message; its arrow opens the menu.
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    return button;
}

}  // namespace corvane

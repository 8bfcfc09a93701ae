/*
 * A dialog that pairs a folder picker with a confirm button and keeps the button's enabled state
 * in step with the choice. The picker holds the only copy of the chosen folder, and folderId()
 * reads it from there each time. The sheet blocks nothing itself: it only accepts or rejects, and
 * its caller reads the request and the folder from it.
 */
#include "Views/Automation/ScreenerFolderSheet.h"

#include "App/Automation/ScreenerFolders.h"
#include "App/MailboxName.h"
#include "Views/Automation/ScreenerFolderPicker.h"
#include "Views/Automation/SheetButtons.h"
#include "Views/PlainLabel.h"
#include "Views/Settings/SettingsForm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

// The request is moved into the member, so the body reads request_. The folders are only read by
// the picker and stay usable for the initial choice below.
ScreenerFolderSheet::ScreenerFolderSheet(ScreenerBlockRequest request, std::vector<Mailbox> folders, QWidget* parent)
    : QDialog(parent)
    , request_(std::move(request))
    , folder_(ScreenerFolderPicker::make(folders, this))
    , block_(new QPushButton(qtTrId("screener.block.confirm"), this))
{
    setObjectName(QStringLiteral("screenerFolderSheet"));
    setWindowTitle(qtTrId("screener.folder.title"));
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* title = new PlainLabel(qtTrId("screener.folder.title"), this);
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    column->addWidget(title);
    // The address exactly as the message has it.
    QLabel* detail = SettingsForm::note(
        qtTrId("screener.folder.detail ").arg(QString::fromStdString(request_.address)), this,
        SettingsForm::TextSize::body);
    detail->setObjectName(QStringLiteral("detail"));
    column->addWidget(detail);
    auto* form = new QFormLayout;
    form->addRow(qtTrId("screener.folder"), folder_);
    column->addLayout(form);
    column->addWidget(SettingsForm::note(qtTrId("screener.folder.note"), this, SettingsForm::TextSize::caption));

    block_->setObjectName(QStringLiteral("block"));
    connect(block_, &QPushButton::clicked, this, &ScreenerFolderSheet::block);
    column->addLayout(sheetButtons(*this, block_));

    // Selected before the change signal is connected, so update() is called once by hand to set
    // the button's first state. Without a suitable initial choice the picker stays on its first
    // entry and the button starts disabled.
    ScreenerFolderPicker::select(*folder_, ScreenerFolders::initialChoice(folders));
    const auto update = [this] { block_->setEnabled(folderId().has_value()); };
    connect(folder_, &QComboBox::currentIndexChanged, this, update);
    update();
}

std::optional<std::int64_t> ScreenerFolderSheet::folderId() const
{
    return ScreenerFolderPicker::chosen(*folder_);
}

// The check matters for direct calls, which bypass the disabled button; without a folder the sheet
// simply stays open.
void ScreenerFolderSheet::block()
{
    if (folderId()) {
        accept();
    }
}

}  // namespace corvane

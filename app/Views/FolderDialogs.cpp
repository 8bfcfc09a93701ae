/*
 * Shows the folder requests held by FolderActions as window-modal dialogs and reports their
 * outcome back. FolderDialogs listens for three change signals; each handler reads the current
 * request and opens, replaces or updates a dialog. When a dialog finishes, its handler first drops
 * the stored pointer and then clears the request, because clearing may signal the change and run
 * the show method again. FolderNameSheet collects the name and passes it to FolderActions before
 * it closes. The dialogs are opened without blocking, so results arrive in the finished handlers.
 */
#include "Views/FolderDialogs.h"

#include "App/FolderActions.h"
#include "App/LocaleNumber.h"
#include "App/MailboxName.h"
#include "App/SidebarState.h"
#include "CoreModel/AccountKind.h"
#include "Views/Alerts.h"
#include "Views/DesignTokens.h"
#include "Views/PlainLabel.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

QLabel* secondaryLabel(const QString& text, QWidget* parent, const char* name)
{
    auto* label = new PlainLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, DesignTokens::color(CVColor::textSecondary));
    label->setPalette(palette);
    return label;
}

}  // namespace

// The request is moved into sheet_, so the body reads only the member. Its kind decides the title,
// the extra lines and the button text; the name field, the warning and the buttons are common to
// both kinds.
FolderNameSheet::FolderNameSheet(
    FolderActions& folders, const SidebarState& sidebar, FolderSheet sheet, QWidget* parent)
    : QDialog(parent)
    , folders_(folders)
    , sheet_(std::move(sheet))
    , name_(new QLineEdit(this))
    , validation_(new PlainLabel(qtTrId("folders.error.invalidName"), this))
    , save_(new QPushButton(this))
{
    setObjectName(QStringLiteral("folderNameSheet"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);
    column->setContentsMargins(20, 20, 20, 20);

    auto* title = new PlainLabel(this);
    title->setObjectName(QStringLiteral("title"));
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    column->addWidget(title);

    if (const auto* create = std::get_if<FolderSheet::Create>(&sheet_.kind)) {
        title->setText(qtTrId("folders.new.title"));
        // May be empty when the account is not known; then the account line and the Gmail note are
        // left out and the rest of the sheet stays the same.
        const std::optional<Account> account = sidebar.account(create->accountId);
        if (create->parent) {
            auto* row = new QHBoxLayout;
            row->setSpacing(4);
            row->addWidget(secondaryLabel(qtTrId("folders.new.inFolder"), this, "inFolder"));
            row->addWidget(secondaryLabel(MailboxName::pathTitle(*create->parent), this, "parentPath"));
            row->addStretch(1);
            column->addLayout(row);
        } else if (account) {
            column->addWidget(secondaryLabel(
                qtTrId("folders.new.inAccount ").arg(QString::fromStdString(account->email)), this, "inAccount"));
        }
        if (account && account->kind == AccountKind::gmail) {
            column->addWidget(secondaryLabel(qtTrId("folders.gmailLabels"), this, "gmailLabels"));
        }
        save_->setText(qtTrId("folders.create"));
    } else {
        // std::get throws for any kind but Rename, so a third kind would need its own branch here
        // and in save().
        const Mailbox& mailbox = std::get<FolderSheet::Rename>(sheet_.kind).mailbox;
        title->setText(qtTrId("folders.rename.title ").arg(QString::fromStdString(mailbox.name)));
        name_->setText(QString::fromStdString(mailbox.name));
        save_->setText(qtTrId("folders.rename.save"));
    }

    name_->setObjectName(QStringLiteral("name"));
    name_->setPlaceholderText(qtTrId("folders.name"));
    column->addWidget(name_);

    validation_->setObjectName(QStringLiteral("validation"));
    // The sheet has a fixed width; the warning takes the lines it needs.
    validation_->setWordWrap(true);
    QPalette danger = validation_->palette();
    danger.setColor(QPalette::WindowText, DesignTokens::color(CVColor::statusDanger));
    validation_->setPalette(danger);
    column->addWidget(validation_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(qtTrId("folders.cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Keeps Cancel from becoming the default button when it takes the focus, so Return stays with
    // Save.
    cancel->setAutoDefault(false);
    save_->setObjectName(QStringLiteral("save"));
    save_->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save_);
    column->addLayout(buttons);

    // Escape rejects the dialog, which is what Cancel does.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &FolderNameSheet::save);
    connect(name_, &QLineEdit::returnPressed, this, &FolderNameSheet::save);
    connect(name_, &QLineEdit::textChanged, this, &FolderNameSheet::nameChanged);
    // Sets the first state by hand: textChanged was not connected yet when a rename filled in the
    // name.
    nameChanged();
    name_->setFocus();
}

// An empty field never shows the warning, so a new sheet does not open with a complaint; Save
// depends on validity alone.
void FolderNameSheet::nameChanged()
{
    const bool valid = FolderActions::isValidName(name_->text());
    const bool warns = !name_->text().isEmpty() && !valid;
    // isVisibleTo() tells whether the label would show with the sheet, so it also works before the
    // sheet is open, when isVisible() is still false. Only a change of state resizes the sheet.
    if (warns != validation_->isVisibleTo(this)) {
        validation_->setVisible(warns);
        // Taller or shorter by the warning's wrapped lines.
        adjustSize();
    }
    save_->setEnabled(valid);
}

void FolderNameSheet::save()
{
    if (!FolderActions::isValidName(name_->text())) {
        return;
    }
    if (const auto* create = std::get_if<FolderSheet::Create>(&sheet_.kind)) {
        folders_.createFolder(create->accountId, name_->text(), create->parent);
    } else {
        folders_.renameFolder(std::get<FolderSheet::Rename>(sheet_.kind).mailbox, name_->text());
    }
    accept();
}

FolderDialogs::FolderDialogs(FolderActions& folders, const SidebarState& sidebar, QWidget* window)
    : QObject(window)
    , folders_(folders)
    , sidebar_(sidebar)
    , window_(window)
{
    connect(&folders_, &FolderActions::folderSheetChanged, this, &FolderDialogs::showSheet);
    connect(&folders_, &FolderActions::pendingFolderDeletionChanged, this, &FolderDialogs::showDeletion);
    connect(&folders_, &FolderActions::folderErrorChanged, this, &FolderDialogs::showError);
    // Requests made before the connections existed sent no signal to this object, so each is
    // checked once now.
    showSheet();
    showDeletion();
    showError();
}

QString FolderDialogs::deleteTitle(const FolderDeletion& deletion)
{
    const QString name = QString::fromStdString(deletion.mailbox.name);
    return deletion.isLabel ? qtTrId("folders.deleteLabel.title ").arg(name)
                            : qtTrId("folders.delete.title ").arg(name);
}

// For a folder with 5 messages and 2 subfolders the text gets 5 first and 2 second; without
// subfolders only the message count is used, and it also picks the plural form.
QString FolderDialogs::message(const FolderDeletion& deletion)
{
    if (deletion.isLabel) {
        // A label's messages stay in the account, so their count is never shown.
        return deletion.subfolders >= 1
            ? qtTrId("folders.deleteLabel.messageSub ", pluralCount(deletion.subfolders)).arg(localeNumber(deletion.subfolders))
            : qtTrId("folders.deleteLabel.message");
    }
    return deletion.subfolders >= 1
        ? qtTrId("folders.delete.messageSub ").arg(localeNumber(deletion.messages), localeNumber(deletion.subfolders))
        : qtTrId("folders.delete.message ", pluralCount(deletion.messages)).arg(localeNumber(deletion.messages));
}

void FolderDialogs::showSheet()
{
    const std::optional<FolderSheet>& request = folders_.folderSheet();
    // The same request again keeps the open sheet and the name typed so far.
    if (sheet_ && request && sheet_->sheet().id == request->id) {
        return;
    }
    if (sheet_) {
        // Replaced or withdrawn: this sheet no longer speaks for the model.
        FolderNameSheet* old = sheet_;
        sheet_ = nullptr;
        // Without this, close() would emit finished and run the handler connected below; the old
        // sheet must not answer for a request that has been replaced. The handler's deleteLater()
        // is skipped too, hence the call here.
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    if (!request) {
        return;
    }
    auto* sheet = new FolderNameSheet(folders_, sidebar_, *request, window_);
    sheet_ = sheet;
    // The id is copied because the local reference is gone by the time the sheet finishes.
    connect(sheet, &QDialog::finished, this, [this, sheet, id = request->id] {
        if (sheet_ == sheet) {
            sheet_ = nullptr;
        }
        sheet->deleteLater();
        // Clears only the request this sheet was opened for; a newer one with another id stays.
        if (folders_.folderSheet() && folders_.folderSheet()->id == id) {
            folders_.setFolderSheet(std::nullopt);
        }
    });
    sheet->open();
}

void FolderDialogs::showDeletion()
{
    const std::optional<FolderDeletion>& deletion = folders_.pendingFolderDeletion();
    if (!deletion || confirmation_) {
        return;
    }
    QMessageBox* box = Alerts::warning(deleteTitle(*deletion), message(*deletion), window_);
    box->setObjectName(QStringLiteral("folderDeleteConfirmation"));
    box->setWindowModality(Qt::WindowModal);
    QPushButton* confirm
        = box->addButton(deletion->isLabel ? qtTrId("folders.deleteLabel.confirm") : qtTrId("folders.delete.confirm"),
            QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirm"));
    QPushButton* cancel = box->addButton(qtTrId("folders.cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Return and Escape both cancel, so deleting takes a deliberate choice of the other button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    confirmation_ = box;
    // The mailbox is captured as a copy, because the request is cleared before deleteFolder()
    // needs it. Closing the box in any way but the confirm button counts as a refusal.
    connect(box, &QDialog::finished, this, [this, box, confirm, mailbox = deletion->mailbox] {
        const bool confirmed = box->clickedButton() == confirm;
        confirmation_ = nullptr;
        box->deleteLater();
        folders_.setPendingFolderDeletion(std::nullopt);
        if (confirmed) {
            folders_.deleteFolder(mailbox);
        }
    });
    box->open();
}

void FolderDialogs::showError()
{
    const std::optional<QString>& error = folders_.folderError();
    if (!error) {
        return;
    }
    if (error_) {
        // The alert shows the latest failure.
        error_->setInformativeText(*error);
        return;
    }
    QMessageBox* box = Alerts::warning(qtTrId("folders.error.title"), *error, window_);
    box->setObjectName(QStringLiteral("folderErrorAlert"));
    box->setWindowModality(Qt::WindowModal);
    QPushButton* ok = box->addButton(qtTrId("folders.ok"), QMessageBox::RejectRole);
    ok->setObjectName(QStringLiteral("ok"));
    box->setEscapeButton(ok);
    error_ = box;
    connect(box, &QDialog::finished, this, [this, box] {
        // Reset before the model's error is cleared, so an error reported in reply opens a new
        // alert instead of changing the text of one that is closing.
        error_ = nullptr;
        box->deleteLater();
        folders_.setFolderError(std::nullopt);
    });
    box->open();
}

}  // namespace corvane

/*
 * Shows the state of the shared AddressBook and passes the user's clicks on to it, keeping no
 * state of its own. Clicks go to addressBook_, whose accessChanged and foldersChanged signals lead
 * back to show(), and show() rereads everything from it. The widgets are therefore set from the
 * address book's answers and not from the click that asked for a change.
 */
#include "Views/Settings/AddressBookSettings.h"

#include "App/Contacts/AddressBook.h"
#include "Views/Settings/SettingsForm.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

AddressBookSettings::AddressBookSettings(AddressBook& addressBook, QWidget* parent)
    : QWidget(parent)
    , addressBook_(addressBook)
    , toggle_(new QCheckBox(qtTrId("contacts.settings.addressBook"), this))
    , info_(SettingsForm::note(QString(), this))
    , folders_(SettingsForm::note(QString(), this, SettingsForm::TextSize::caption))
    , choose_(new QPushButton(qtTrId("contacts.settings.chooseFolder"), this))
{
    setObjectName(QStringLiteral("addressBookSettings"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(QMargins());
    toggle_->setObjectName(QStringLiteral("addressBookToggle"));
    info_->setObjectName(QStringLiteral("addressBookInfo"));
    folders_->setObjectName(QStringLiteral("addressBookFolders"));
    folders_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    choose_->setObjectName(QStringLiteral("addressBookChoose"));
    column->addWidget(toggle_);
    column->addWidget(info_);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folders_, 1);
    folderRow->addWidget(choose_, 0, Qt::AlignTop);
    column->addLayout(folderRow);

    // clicked comes from the user and not from setChecked(), so show() can set the switch without
    // asking for access again.
    connect(toggle_, &QCheckBox::clicked, this, [this](bool on) {
        if (on) {
            addressBook_.requestAccess();
        } else {
            addressBook_.turnOff();
        }
        // The box has already flipped itself by now. Rereading the address book puts it back if
        // the request is still undecided or was refused, even if no signal follows.
        show();
    });
    connect(choose_, &QPushButton::clicked, this, &AddressBookSettings::chooseFolder);
    connect(&addressBook_, &AddressBook::accessChanged, this, &AddressBookSettings::show);
    connect(&addressBook_, &AddressBook::foldersChanged, this, &AddressBookSettings::show);
    show();
}

void AddressBookSettings::show()
{
    const bool denied = addressBook_.access() == AddressBook::Access::denied;
    toggle_->setChecked(addressBook_.suggestsFromBook());
    toggle_->setEnabled(!denied);
    info_->setText(denied ? qtTrId("contacts.settings.denied") : qtTrId("contacts.settings.info"));
    // The folders are joined with line breaks, so two folders take two lines in the one label.
    folders_->setText(
        qtTrId("contacts.settings.folders ").arg(addressBook_.folderSetting().join(QStringLiteral("\n"))));
}

void AddressBookSettings::chooseFolder()
{
    const QStringList current = addressBook_.folderSetting();
    const QString chosen = QFileDialog::getExistingDirectory(
        this, qtTrId("contacts.settings.chooseFolder"), current.isEmpty() ? QString() : current.front());
    // A cancelled dialog gives an empty string, and the folders then stay as they are. Otherwise
    // the list handed over holds just the chosen folder, even if several were set before.
    if (!chosen.isEmpty()) {
        addressBook_.setFolders({chosen});
    }
}

}  // namespace corvane

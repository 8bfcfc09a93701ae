#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace corvane {

class AddressBook;

// The compose pane's address-book rows: the switch for address-book suggestions (on only while
// the user wants them and access is allowed, off and disabled while access is denied), a line
// that explains the state, and the vCard folders with a button to choose another. The switch
// writes nothing itself: turning it on asks for access, which stores the outcome; turning it off
// stores false. GUI thread.
class AddressBookSettings : public QWidget {
    Q_OBJECT

public:
    explicit AddressBookSettings(AddressBook& addressBook, QWidget* parent = nullptr);

private:
    void show();
    void chooseFolder();

    AddressBook& addressBook_;
    QCheckBox* toggle_;
    QLabel* info_;
    QLabel* folders_;
    QPushButton* choose_;
};

}  // namespace corvane

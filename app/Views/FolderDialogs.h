#pragma once

#include "App/FolderSheet.h"

#include <QDialog>
#include <QMessageBox>
#include <QObject>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

class FolderActions;
class SidebarState;

// The sheet that names a new folder or renames one. It only collects the name: save() hands it
// on as typed and closes at once; the folder actions report a failure through folderError.
class FolderNameSheet : public QDialog {
    Q_OBJECT

public:
    static constexpr int width = 380;

    FolderNameSheet(FolderActions& folders, const SidebarState& sidebar, FolderSheet sheet, QWidget* parent = nullptr);

    const FolderSheet& sheet() const noexcept { return sheet_; }
    // Does nothing while the name is not valid, so Return cannot slip one through.
    void save();

private:
    void nameChanged();

    FolderActions& folders_;
    FolderSheet sheet_;
    QLineEdit* name_;
    QLabel* validation_;
    QPushButton* save_;
};

// Presents the folder actions' requests on a window: the name sheet for folderSheet, the delete
// confirmation for pendingFolderDeletion and the alert for folderError; each clears its property
// when it goes away. GUI thread only.
class FolderDialogs : public QObject {
    Q_OBJECT

public:
    FolderDialogs(FolderActions& folders, const SidebarState& sidebar, QWidget* window);

    static QString deleteTitle(const FolderDeletion& deletion);
    static QString message(const FolderDeletion& deletion);

    FolderNameSheet* nameSheet() const { return sheet_; }
    QMessageBox* deleteConfirmation() const { return confirmation_; }
    QMessageBox* errorAlert() const { return error_; }

private:
    void showSheet();
    void showDeletion();
    void showError();

    FolderActions& folders_;
    const SidebarState& sidebar_;
    QWidget* window_;
    QPointer<FolderNameSheet> sheet_;
    QPointer<QMessageBox> confirmation_;
    QPointer<QMessageBox> error_;
};

}  // namespace corvane

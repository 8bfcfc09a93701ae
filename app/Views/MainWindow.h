#pragma once

#include "App/Updates/UpdateFeed.h"
#include "Views/CommandPalette.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolBar;

#include <optional>
#include <set>

namespace corvane {

class AppModel;
class AttachmentDetailView;
class AttachmentLibraryView;
class ContentColumn;
class MenuBar;
class MultiSelectionActions;
class MultiSelectionSavePart;
class SidebarView;
class UpdateNoticeBar;

// The main window. While the database cannot be opened it shows only why, instead of mail.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // The size of a first start; later starts take the size and place the window had when it
    // was last closed (the user default below).
    static constexpr QSize defaultSize{1200, 760};
    static constexpr const char* geometryKey = "mainWindowGeometry";

    // Column widths: minimum, ideal, maximum.
    static constexpr int sidebarWidths[3] = {200, 240, 320};
    static constexpr int contentWidths[3] = {280, 380, 560};

    // Follows the model's state: loading, the database error, or the three columns with the
    // toolbar and the banner stack.
    explicit MainWindow(AppModel& model, QWidget* parent = nullptr);

    SidebarView* sidebar() const { return sidebar_; }
    MenuBar* commandsMenu() const { return menuBar_; }
    // The command palette sheet while one is shown.
    CommandPalette* palette() const { return palette_; }

    void showUpdateNotice(const UpdateFeed::CheckResult& result);

protected:
    // Hands the window to the single-key monitor each time it is shown.
    void showEvent(QShowEvent* event) override;
    // Keeps the window's size and place for the next start.
    void closeEvent(QCloseEvent* event) override;

private:
    void showState();
    // Shows the palette the model asks for, a fresh one for each new mode; closes it when the
    // request is withdrawn, and withdraws the request when the sheet is dismissed.
    void showPalette();
    QWidget* workingWindow();
    void updateToolbar();
    // The reader's place, or the multi-selection pane for two or more selected messages.
    void updateDetail();
    bool showsAttachments() const;
    // The content column for the selection, and the search field's prompt for it.
    void updateContent();
    // The default style's keys of the commands the window offers, run through the model's gate.
    void bindCommands(QWidget* listColumn);

    AppModel* model_ = nullptr;
    UpdateNoticeBar* updateNotice_;
    MenuBar* menuBar_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QWidget* errorPage_ = nullptr;
    SidebarView* sidebar_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QLineEdit* search_ = nullptr;
    QList<QAction*> messageActions_;
    // The snooze menu's button: off also in the scheduled list.
    QAction* snooze_ = nullptr;
    QStackedWidget* detail_ = nullptr;
    QLabel* multiTitle_ = nullptr;
    MultiSelectionActions* multiActions_ = nullptr;
    MultiSelectionSavePart* multiSave_ = nullptr;
    // The messages the save part counted last.
    std::set<std::int64_t> multiSelected_;
    ContentColumn* contentColumn_ = nullptr;
    AttachmentLibraryView* library_ = nullptr;
    AttachmentDetailView* attachmentDetail_ = nullptr;
    QPointer<CommandPalette> palette_;
};

}  // namespace corvane

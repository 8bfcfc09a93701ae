#pragma once

#include <QKeySequence>

#include <functional>

class QMessageBox;
class QWidget;

namespace corvane {

// The program's own commands, which GNOME and KDE applications keep in their File, Edit and Help
// menus: quit, preferences and about. The menu bar of every window binds them and the command
// palette lists them (MenuBar).
//
// GUI thread.
class ProgramCommands {
public:
    // `endProgram` ends the event loop (QCoreApplication::quit in the program); the model then stops
    // its services on the way out, as after the last window's own close.
    ProgramCommands(std::function<void()> openPreferences, std::function<void()> endProgram);

    void preferences() const;
    // Closes every window as its own close would, and ends the program once none is left open.
    void quit() const;
    // Ctrl+Q quits in `window`'s window too, for a window that has no menu bar.
    void addQuitKey(QWidget& window) const;
    static QKeySequence quitKey() { return QKeySequence(Qt::CTRL | Qt::Key_Q); }
    // A window-modal dialog over `window` with the program's name, version and build, and licence;
    // it deletes itself when closed.
    static QMessageBox* about(QWidget* window);

private:
    std::function<void()> openPreferences_;
    std::function<void()> endProgram_;
};

}  // namespace corvane

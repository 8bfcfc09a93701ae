/*
 * Runs the program-wide commands through two callbacks given at construction, so this code neither
 * builds the preferences nor stops the event loop itself. Both callbacks are called without a
 * check and have to be set.
 */
#include "Views/ProgramCommands.h"

#include "App/BuildSettings.h"
#include "App/Settings/VersionText.h"
#include "Views/Alerts.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>

namespace corvane {

ProgramCommands::ProgramCommands(std::function<void()> openPreferences, std::function<void()> endProgram)
    : openPreferences_(std::move(openPreferences))
    , endProgram_(std::move(endProgram))
{
}

void ProgramCommands::preferences() const
{
    openPreferences_();
}

void ProgramCommands::quit() const
{
    QApplication::closeAllWindows();
    // closeAllWindows() returns nothing, so a refused close shows only as a window still visible.
    // Popups, tooltips and other window types do not count and cannot hold the program open.
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        if (widget->isVisible() && (type == Qt::Window || type == Qt::Dialog)) {
            // It would not close: the program stays, as after that window's own close.
            return;
        }
    }
    endProgram_();
}

void ProgramCommands::addQuitKey(QWidget& window) const
{
    auto* quit = new QAction(&window);
    quit->setObjectName(QStringLiteral("quitKey"));
    quit->setShortcut(quitKey());
    quit->setShortcutContext(Qt::WindowShortcut);
    // The action captures this object, which must therefore outlive the window.
    QObject::connect(quit, &QAction::triggered, &window, [this] { this->quit(); });
    window.addAction(quit);
}

QMessageBox* ProgramCommands::about(QWidget* window)
{
    QMessageBox* box = Alerts::message(QMessageBox::NoIcon, qtTrId("menu.about"), QStringLiteral("Corvane"), window);
    box->setObjectName(QStringLiteral("aboutDialog"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    const std::string_view licenseId = BuildSettings::license;
    // A string view need not end in a null character, so the length is passed along.
    const QString license = QString::fromUtf8(licenseId.data(), static_cast<qsizetype>(licenseId.size()));
    box->setInformativeText(qtTrId("about.version ").arg(builtVersionText()) + QLatin1Char('\n')
        + (license.isEmpty() ? qtTrId("about.noLicense") : qtTrId("about.license ").arg(license)));
    box->setStandardButtons(QMessageBox::Close);
    box->setWindowModality(Qt::WindowModal);
    // open() returns at once, unlike exec(). The returned pointer is valid only until the dialog
    // closes.
    box->open();
    return box;
}

}  // namespace corvane

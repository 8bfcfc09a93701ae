#pragma once

#include "App/Print/PrintScope.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>

class QLabel;
class QMessageBox;
class QStackedWidget;
class QVBoxLayout;

namespace corvane {

class AutomationBanners;

class AppModel;
class BodyRegion;
class PrintCommands;
class ReaderToolbar;
struct Attachment;

// The detail column of the main window: the empty state while no single message is selected,
// otherwise the shown message with its toolbar, header, banners, attachments and body, all drawn
// from the model's reader session. Links flagged as deceptive ask before they open; an attachment
// opens in the preview window or is saved where the user chooses. GUI thread.
class ReaderView : public QWidget {
    Q_OBJECT

public:
    explicit ReaderView(AppModel& model, QWidget* parent = nullptr);

    BodyRegion* body() const noexcept { return body_; }
    ReaderToolbar* toolbar() const noexcept { return toolbar_; }
    PrintCommands* printing() const noexcept { return printing_; }

private:
    void refresh();
    void rebuildTop();
    void openLink(const QUrl& url);
    void save(const Attachment& attachment);
    void saveAll(std::vector<std::int64_t> messageIds);
    // Prints the shown message or its thread, or saves it as a PDF.
    void print(PrintScope scope, bool toPDF);

    AppModel& model_;
    QStackedWidget* pages_;
    PrintCommands* printing_;
    ReaderToolbar* toolbar_;
    QWidget* top_;
    AutomationBanners* automationBanners_;
    BodyRegion* body_;
    // The open question about a deceptive link, and the message whose link it is.
    QPointer<QMessageBox> linkAlert_;
    std::optional<std::int64_t> linkAlertMessage_;
};

}  // namespace corvane

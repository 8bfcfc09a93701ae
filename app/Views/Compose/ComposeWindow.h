#pragma once

#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class QStackedLayout;

namespace corvane {

class AppModel;
class ComposeSession;
class ComposeView;

// The content of the compose window of one draft: a busy label while the draft is read (starting
// the model first when this is the first window to need it), then the compose view, or a notice
// when the draft cannot be opened. The session lives as long as this content: closing the window
// saves or discards the draft. GUI thread; the model outlives it.
class ComposeWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize minimumSize{560, 420};
    // How long after the draft shows a requested template picker opens, so it opens over the
    // window's settled layout.
    static constexpr std::chrono::milliseconds templatePickerDelay{300};

    ComposeWindow(AppModel& model, std::int64_t draftId, QWidget* parent = nullptr);
    ~ComposeWindow() override;

    std::int64_t draftId() const noexcept { return draftId_; }
    // Nothing while loading or when the draft could not be opened.
    ComposeView* view() const noexcept { return view_; }
    bool missing() const noexcept { return missing_; }
    // The template picker of the open draft; nothing while loading.
    void openTemplatePicker();
    // What the template picker's settings link opens.
    void setOpenSettings(std::function<void()> open) { openSettings_ = std::move(open); }

private:
    void startWhenReady();
    void opened(std::unique_ptr<ComposeSession> session);
    // The follow-up and send-later menus in the footer.
    void addSendMenus();
    // Opens the picker, a moment after the draft shows, when a quick reply asked for it for this
    // draft; a request for another draft is left to that draft's window.
    void takeTemplatePickerRequest();

    AppModel& model_;
    const std::int64_t draftId_;
    QStackedLayout* stack_;
    QWidget* notice_;
    std::unique_ptr<ComposeSession> session_;
    ComposeView* view_ = nullptr;
    std::function<void()> openSettings_;
    bool requested_ = false;
    bool missing_ = false;
};

}  // namespace corvane

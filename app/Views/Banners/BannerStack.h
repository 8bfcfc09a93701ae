#pragma once

#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace corvane {

class AppModel;
class NoticeBanner;
class SaveJobBanner;
class UndoSendBanner;

// The main window's transient banners, 8 points apart from the top: one undo banner per pending
// send in the order they were queued, then the notice, then the save-all job. It keeps a bottom
// inset of 12 points while an undo banner or a notice shows (the save job alone adds none).
// GUI thread; the model outlives it.
class BannerStack : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 8;
    static constexpr int bottomInset = 12;

    explicit BannerStack(AppModel& model, QWidget* parent = nullptr);

    // In the order shown.
    std::vector<UndoSendBanner*> undoBanners() const;
    NoticeBanner* notice() const noexcept { return notice_; }
    SaveJobBanner* saveJob() const noexcept { return saveJob_; }

private:
    // Keeps the banners of entries still pending (so their countdowns run on), adds new ones in
    // order and drops the rest.
    void followPendingSends();
    void updateInset();

    AppModel& model_;
    QVBoxLayout* column_;
    QVBoxLayout* undoColumn_;
    NoticeBanner* notice_;
    SaveJobBanner* saveJob_;
};

}  // namespace corvane

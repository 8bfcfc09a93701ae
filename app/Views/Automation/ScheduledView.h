#pragma once

#include "App/LiveQuery.h"
#include "Automation/ScheduledSend.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace corvane {

class AppModel;
class ScheduledRow;

// The content column while the scheduled mailbox is selected: every scheduled send of every
// account, earliest first, or a placeholder while there is none. It reads while shown, afresh
// whenever the scheduled count changes, and every change reaches it through the database; a
// failed read keeps the last list. The rows act through the model; reschedule opens the date and
// time picker on the send's current time. GUI thread; the model outlives it.
class ScheduledView : public QWidget {
    Q_OBJECT

public:
    explicit ScheduledView(AppModel& model, QWidget* parent = nullptr);
    ~ScheduledView() override;

    QString title() const;
    const std::vector<ScheduledSend::Item>& items() const noexcept { return items_; }
    std::vector<ScheduledRow*> rows() const;
    bool showsPlaceholder() const;
    // Opens the picker for the item.
    void reschedule(const ScheduledSend::Item& item);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void observe();
    void showItems(const std::vector<ScheduledSend::Item>& items);

    AppModel& model_;
    std::vector<ScheduledSend::Item> items_;
    std::unique_ptr<LiveQuery<std::vector<ScheduledSend::Item>>> query_;
    QStackedLayout* pages_;
    QWidget* placeholder_;
    QWidget* list_;
    QVBoxLayout* rowColumn_;
};

}  // namespace corvane

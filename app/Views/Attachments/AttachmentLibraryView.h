#pragma once

#include "App/Attachments/AttachmentLibrary.h"
#include "App/Attachments/LibraryFilters.h"
#include "App/LiveQuery.h"
#include "Views/Attachments/SaveFolderDialog.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QComboBox;
class QLabel;
class QListView;
class QProgressBar;
class QStackedWidget;

namespace corvane {

class AppModel;
class AttachmentListModel;

// The attachment library in the content column: the filter menus, the live list of every
// account's attachments (at most 1000, newest first) with its empty state, and a footer with the
// count and the indexing note. The rows stay while the window shows other lists; the filters
// start afresh each time it switches here. GUI thread.
class AttachmentLibraryView : public QWidget {
    Q_OBJECT

public:
    AttachmentLibraryView(AppModel& model, ChooseSaveFolder chooseFolder, QWidget* parent = nullptr);
    ~AttachmentLibraryView() override;

    // The window switched to the library: filters back to their first entries, the senders read
    // and the indexing of missing part lists started.
    void enter();
    // The window shows another list: the live list and the indexing run stop; the rows stay for
    // the next visit.
    void leave();

    const std::vector<AttachmentItem>& items() const;
    // The listed items whose id is selected, in list order.
    std::vector<AttachmentItem> selectedItems() const;
    const LibraryFilters& filters() const noexcept { return filters_; }
    void setFilters(LibraryFilters filters);
    QListView* list() const noexcept { return list_; }

signals:
    void selectionChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFilterBar(QWidget* bar);
    void fillAccountMenu();
    void fillSenderMenu(const std::vector<AttachmentSender>& senders);
    void readSenders();
    void restartQuery();
    void showPage(const AttachmentLibrary::Page& page);
    void applySelection(const std::set<std::int64_t>& ids);
    void updateEmptyState();
    void updateFooter();
    void openContextMenu(const QPoint& position);
    void previewSingle();
    void save(std::vector<Attachment> attachments);

    AppModel& model_;
    ChooseSaveFolder chooseFolder_;
    LibraryFilters filters_;
    std::optional<AttachmentQuery> query_;
    std::unique_ptr<LiveQuery<AttachmentLibrary::Page>> observation_;
    // Between enter() and leave(): only then is the list observed.
    bool active_ = false;
    bool loaded_ = false;
    std::int64_t pending_ = 0;
    // The indexing this view started: the senders are read again once it ends.
    bool indexing_ = false;
    std::set<std::int64_t> selection_;
    bool restoring_ = false;

    QComboBox* kindMenu_;
    QComboBox* senderMenu_;
    QComboBox* dateMenu_;
    QComboBox* accountMenu_;
    AttachmentListModel* rows_;
    QListView* list_;
    QStackedWidget* body_;
    QLabel* emptyIcon_;
    QLabel* emptyTitle_;
    QLabel* emptyDescription_;
    QLabel* count_;
    QProgressBar* indexingProgress_;
    QLabel* indexingWarning_;
    QLabel* indexingText_;
};

}  // namespace corvane

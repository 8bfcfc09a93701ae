#pragma once

#include "App/WorkQueue.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace corvane {

class AppContext;
struct Draft;

// The drafts still being written (state editing) and their number, which the Drafts menu shows.
// Reads run on a worker of its own; answers come back on the GUI thread. The number is first
// read once the database is open.
//
// Lives on the GUI thread; every member is called there. shutdown(), which the destructor calls,
// drops what is still queued.
class OpenDrafts : public QObject {
    Q_OBJECT

public:
    explicit OpenDrafts(AppContext& context, QObject* parent = nullptr);
    ~OpenDrafts() override;

    // The number as last read; 0 before the first read.
    std::int64_t count() const noexcept { return count_; }
    // Reads the number again; countChanged() when it differs. A failed read keeps the number;
    // before the database is open it does nothing.
    void refresh();
    // The open drafts, most recently saved first; an empty list when the read fails or the
    // database is not open.
    void drafts(QObject* receiver, std::function<void(std::vector<Draft>)> done);
    // A draft as the drafts menu lists it: its subject as stored, or the no-subject text.
    struct Title {
        std::int64_t id = 0;
        QString title;
    };
    // drafts(), as titles.
    void titles(QObject* receiver, std::function<void(std::vector<Title>)> done);
    void shutdown();

signals:
    void countChanged();

private:
    AppContext& context_;
    std::int64_t count_ = 0;
    WorkQueue work_{"utkastlistan", 1};
};

}  // namespace corvane

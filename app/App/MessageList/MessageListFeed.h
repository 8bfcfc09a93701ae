#pragma once

#include "App/LiveQuery.h"
#include "CoreModel/MailboxSelection.h"
#include "CoreModel/MessageSummary.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

// Holds the message list's one observation and restarts it whenever the query changes. Every
// run has its own generation, and a result reaches rowsArrived() or failed() only while its
// generation is the current one, so a late result of an older query never replaces a newer
// query's rows.
//
// GUI thread only.
class MessageListFeed : public QObject {
    Q_OBJECT

public:
    using Rows = std::vector<MessageSummary>;
    // The observation of a query; nothing while the database is not open.
    using Source = std::function<std::unique_ptr<LiveQuery<Rows>>(
        const std::optional<MailboxSelection>& selection, const QString& search)>;

    // Equal only when both fields are: the search text exactly as typed, blanks included.
    struct Query {
        std::optional<MailboxSelection> selection;
        QString search;

        friend bool operator==(const Query&, const Query&) = default;
    };

    explicit MessageListFeed(Source source, QObject* parent = nullptr);
    ~MessageListFeed() override;

    // Starts observing the query unless it is the one running. True when a new run started:
    // until its first result the caller keeps the rows it shows.
    bool follow(const Query& query);
    // Starts the query again even when it is the running one (the database opened).
    void restart(const Query& query);

    std::uint64_t generation() const noexcept { return generation_; }
    // Whether a run is under way (false while the database is not open).
    bool isObserving() const noexcept { return query_ != nullptr; }

    // Hands on a result of run `generation`: rows, or nothing for a failed read. A result of any
    // other run is dropped.
    void deliver(std::uint64_t generation, std::optional<Rows> rows);

signals:
    void rowsArrived(const corvane::MessageListFeed::Rows& rows);
    // The current query's read failed; the observation tries again after later commits.
    void failed();

private:
    Source source_;
    std::optional<Query> current_;
    std::uint64_t generation_ = 0;
    std::unique_ptr<LiveQuery<Rows>> query_;
};

}  // namespace corvane

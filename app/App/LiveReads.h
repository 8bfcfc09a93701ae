#pragma once

#include "App/LiveQuery.h"
#include "App/MessageDetail.h"
#include "CoreModel/AccountProblem.h"
#include "CoreModel/MailboxSelection.h"
#include "CoreModel/MessageSummary.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class AppContext;

// The live reads the model hands to views, which hold them while they show them: the message list
// of a selection or of a search (deciding the search's scope), one message with its account's
// colour and kind, and the stored problems of the accounts. Each is nothing unless the model's
// state is ready.
//
// GUI thread only.
class LiveReads {
public:
    using Problems = std::map<std::int64_t, AccountProblem>;

    // Rows of the message list for a selection, and of a search.
    static constexpr std::int64_t listLimit = 500;
    static constexpr std::int64_t searchLimit = 200;

    explicit LiveReads(const AppContext& context);

    // The rows of the selection, or those of the search when the text is more than white space:
    // in the selected mailbox or favourite when the user default "searchScope" is "mailbox"
    // (decided now), else in every account.
    std::unique_ptr<LiveQuery<std::vector<MessageSummary>>> messageSummaries(
        const std::optional<MailboxSelection>& selection, const QString& search) const;
    // Nothing inside while the message does not exist.
    std::unique_ptr<LiveQuery<std::optional<MessageDetail>>> messageDetail(std::int64_t id) const;
    // The stored problem of each account whose status is error.
    std::unique_ptr<LiveQuery<Problems>> problems() const;

private:
    const AppContext& context_;
};

}  // namespace corvane

#pragma once

#include "App/LiveQuery.h"
#include "Database/DatabaseObservation.h"
#include "Storage/AppDatabase.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace corvane {

class Connection;

// A LiveQuery over the database: `fetch` runs on the database's observation threads, so
// it must only use its connection and what it captured by value. `subject` names the read in log
// lines.
template <class Value>
std::unique_ptr<LiveQuery<Value>> observedRead(std::shared_ptr<AppDatabase> database,
    std::function<Value(Connection&)> fetch, std::shared_ptr<const Clock> clock, std::string subject)
{
    typename LiveQuery<Value>::Start start
        = [database = std::move(database), fetch = std::move(fetch)](
              typename LiveQuery<Value>::Deliver deliver, typename LiveQuery<Value>::Fail fail) {
              auto token = std::make_shared<ObservationToken>(
                  database->reader().template observe<Value>(fetch, std::move(deliver), std::move(fail)));
              return std::function<void()>([token] { token->cancel(); });
          };
    return std::make_unique<LiveQuery<Value>>(std::move(start), std::move(clock), std::move(subject));
}

}  // namespace corvane

#pragma once

#include "ManualClock.h"
#include "Storage/MailStore.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace corvane::testing {

// A fresh in-memory store on a manual clock, its blobs in a temporary folder, with shorthands for
// its transactions.
class StoreTest : public ::testing::Test {
protected:
    template <class Body>
    auto write(Body&& body)
    {
        return store.database()->writer().write(std::forward<Body>(body));
    }

    template <class Body>
    auto read(Body&& body)
    {
        return store.database()->reader().read(std::forward<Body>(body));
    }

    // The first column of the query's first row.
    std::int64_t integer(const std::string& sql)
    {
        return read([&](Connection& db) {
            Statement statement = db.prepare(sql);
            statement.step();
            return statement.columnInt64(0);
        });
    }

    TemporaryDirectory folder;
    // Moves only when a test moves it; the store stamps its writes with it.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    MailStore store{AppDatabase::inMemory(), BlobStore(folder.path() / "blobs"), clock};
};

}  // namespace corvane::testing

#include "Database/ReadInParts.h"

#include "Database/DatabasePool.h"
#include "Database/ReadSnapshot.h"

#include <exception>
#include <stop_token>
#include <system_error>
#include <thread>

namespace corvane {

void readInParts(DatabasePool* pool, Connection& caller, const std::vector<std::function<void(Connection&)>>& parts)
{
    if (parts.empty()) {
        return;
    }
    std::vector<std::exception_ptr> failures(parts.size());
    std::vector<char> ran(parts.size(), false);
    if (pool && parts.size() > 1) {
        // Taken here: the caller's connection is for one thread at a time.
        const ReadSnapshot snapshot(caller);
        std::stop_source noWait;
        noWait.request_stop();
        std::vector<std::jthread> others;
        others.reserve(parts.size() - 1);
        for (std::size_t part = 1; part < parts.size(); ++part) {
            try {
                others.emplace_back([&, part] {
                    try {
                        ran[part] = pool->readAside(parts[part], noWait.get_token(), &snapshot);
                    } catch (...) {
                        ran[part] = true;
                        failures[part] = std::current_exception();
                    }
                });
            } catch (const std::system_error&) {
                // No thread to spare: this part and the rest run on the caller.
                break;
            }
        }
        try {
            parts[0](caller);
        } catch (...) {
            failures[0] = std::current_exception();
        }
        ran[0] = true;
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    for (std::size_t part = 0; part < parts.size(); ++part) {
        if (!ran[part]) {
            parts[part](caller);
        }
    }
}

}  // namespace corvane

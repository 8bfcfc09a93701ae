#pragma once

#include "Platform/UniqueFd.h"
#include "Platform/WakeEvent.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace corvane {

// Reads the kernel's replies to one rtnetlink route dump and tells whether they list a usable
// default route: unicast, to 0.0.0.0/0 or ::/0, in the main table, with at least one next hop
// whose link is up. Pure; any thread.
class RouteDump {
public:
    enum class Progress {
        incomplete,
        complete,
        // Ended, but the tables changed while the kernel read them out; the answer cannot be trusted.
        interrupted,
        // An error reply or a malformed datagram.
        failed,
    };

    explicit RouteDump(std::uint32_t sequence)
        : sequence_(sequence)
    {
    }

    // Takes one datagram as received. Messages answering another request are skipped; once the
    // dump is over, further datagrams change nothing.
    Progress read(std::span<const std::byte> datagram);
    Progress progress() const noexcept { return progress_; }
    bool hasDefaultRoute() const noexcept { return defaultRoute_; }

private:
    std::uint32_t sequence_;
    Progress progress_ = Progress::incomplete;
    bool defaultRoute_ = false;
    bool interrupted_ = false;
};

// Follows links and routes over rtnetlink on a thread of its own. Every link or route change
// makes it read the routing tables again, so routes the kernel drops without a notice of their
// own (a link going down) are noticed too.
class RouteMonitor {
public:
    // Both run on the monitor's thread.
    using Report = std::function<void(bool hasDefaultRoute)>;
    using Failure = std::function<void()>;

    // Subscribes to link and route changes, then starts the thread, which reports the current
    // state first and again after every batch of changes, also when the answer is unchanged.
    // `failed` runs once when the routes can no longer be followed; the thread then ends.
    // Throws std::system_error when the sockets cannot be opened.
    RouteMonitor(Report report, Failure failed);
    ~RouteMonitor();
    RouteMonitor(const RouteMonitor&) = delete;
    RouteMonitor& operator=(const RouteMonitor&) = delete;

    // Stops the thread and waits for it: no handler runs after this returns. Never from a handler.
    void cancel();

private:
    void run(std::stop_token stop);
    bool drainChanges();
    // Nothing when the monitor was cancelled meanwhile.
    std::optional<bool> readRoutes(const std::stop_token& stop);

    Report report_;
    Failure failed_;
    UniqueFd changes_;
    UniqueFd dumps_;
    WakeEvent wake_;
    std::uint32_t sequence_ = 0;
    std::vector<std::byte> buffer_;
    // Last, so it stops before the descriptors close.
    std::jthread thread_;
};

}  // namespace corvane

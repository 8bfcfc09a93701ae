/*
 * Feeds a route monitor's reports into a stream of online states. The stream's termination handler
 * owns the monitor, and a monitor that cannot start takes the same fallback as one that breaks.
 */
#include "Sync/SystemNetworkStatus.h"

#include "Platform/RouteMonitor.h"

#include <memory>
#include <system_error>
#include <utility>

namespace corvane {

NetworkStatusStream SystemNetworkStatus::updates() const
{
    auto made = NetworkStatusStream::make();
    NetworkStatusStream stream = std::move(made.first);
    const NetworkStatusStream::Continuation continuation = made.second;
    const auto unavailable = [continuation] {
        continuation.yield(true);
        continuation.finish();
    };
    try {
        auto monitor = std::make_shared<RouteMonitor>(
            [continuation](bool hasDefaultRoute) { continuation.yield(hasDefaultRoute); }, unavailable);
        // Captured by value, the pointer keeps the monitor alive after this function returns.
        stream.onTermination([monitor] { monitor->cancel(); });
    } catch (const std::system_error&) {
        unavailable();
    }
    return stream;
}

}  // namespace corvane

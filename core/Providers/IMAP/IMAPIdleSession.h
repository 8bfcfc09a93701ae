#pragma once

#include "Platform/WakeEvent.h"
#include "Providers/IMAP/IMAPClient.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace corvane {

class IMAPConnection;

// One IDLE session on a connection of its own, run by a thread of its own: it idles, renews the
// IDLE before servers drop it and keeps the connection alive. After BYE or a broken connection it
// reports `closed` and ends; whoever watches decides when to start another session. Events queue
// without bound until read.
class IMAPIdleSession {
public:
    struct Settings {
        // IDLE is ended with DONE and entered again after this long (RFC 2177 asks for < 29 min).
        std::chrono::milliseconds renewal = std::chrono::seconds(285);
        std::chrono::milliseconds noopInterval = std::chrono::seconds(300);
        // Time allowed for the answer to DONE.
        std::chrono::milliseconds doneTimeout = std::chrono::seconds(15);
    };

    // Starts the thread on `connection`, which is logged in with the folder selected.
    IMAPIdleSession(std::unique_ptr<IMAPConnection> connection, Settings settings);
    // Ends the session and waits for its thread.
    ~IMAPIdleSession();
    IMAPIdleSession(const IMAPIdleSession&) = delete;
    IMAPIdleSession& operator=(const IMAPIdleSession&) = delete;

    // Any thread. Blocks for the next event; nothing once finished or when `stop` is requested.
    std::optional<IMAPIdleEvent> next(std::stop_token stop);
    // Any thread; does not wait. The thread sends DONE and LOGOUT and ends; the events end with `closed`.
    void stop() noexcept;
    // Waits for the thread to end. Never from the session's own thread.
    void join();

private:
    void run(std::stop_token stop);
    // Idles until the stop or the server's BYE; throws when the connection fails.
    void idle(IMAPConnection& connection, std::stop_token stop);
    void push(IMAPIdleEvent event);

    std::unique_ptr<IMAPConnection> connection_;
    Settings settings_;
    WakeEvent wake_;

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<IMAPIdleEvent> events_;
    bool finished_ = false;

    // Last, so it starts after everything it uses exists and is joined before any of it goes.
    std::jthread thread_;
};

}  // namespace corvane

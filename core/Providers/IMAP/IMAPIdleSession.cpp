/*
 * Keeps a connection in IMAP IDLE on a thread of its own and turns what the server announces into
 * queued events. The constructor starts the thread, which goes through run() into the loop in
 * idle(); a consumer takes the events with next(). The queue and finished_ are shared under
 * mutex_, while the connection is used by the worker alone. A stop request signals wake_ to end
 * the wait. However the loop ends, the connection is released first, then a closed event is queued
 * as the last one.
 */
#include "Providers/IMAP/IMAPIdleSession.h"

#include "Platform/Ascii.h"
#include "Platform/Log.h"
#include "Providers/IMAP/IMAPConnection.h"
#include "Providers/MailServerError.h"

#include <libetpan/libetpan.h>

#include <algorithm>
#include <string>
#include <system_error>

namespace corvane {

namespace {

using Ascii::uppercased;

// Changed says only that the folder should be looked at again, not what happened in it; bye ends
// the session.
enum class LineMeaning { nothing, changed, bye };

// An untagged response during IDLE: "* 5 EXISTS", "* 3 EXPUNGE", "* 7 FETCH (…)", "* VANISHED …", "* BYE …".
LineMeaning meaning(std::string_view line)
{
    // Continuation lines and tagged replies do not start this way and are ignored.
    if (!line.starts_with("* ")) {
        return LineMeaning::nothing;
    }
    std::string_view rest = line.substr(2);
    const auto firstEnd = std::min(rest.find(' '), rest.size());
    const std::string first = uppercased(rest.substr(0, firstEnd));
    if (first == "BYE") {
        return LineMeaning::bye;
    }
    if (first == "VANISHED") {
        return LineMeaning::changed;
    }
    // The message responses of interest start with a number, so "* OK Still here" stops at this
    // test.
    if (first.empty() || first.find_first_not_of("0123456789") != std::string::npos) {
        return LineMeaning::nothing;
    }
    // For "5 EXISTS" firstEnd is 1, so two characters go and "EXISTS" is left. For a bare "5" the
    // cap removes just the one character there is, since remove_prefix must not go past the end;
    // the second word is then empty and means nothing.
    rest.remove_prefix(std::min(firstEnd + 1, rest.size()));
    const std::string second = uppercased(rest.substr(0, std::min(rest.find(' '), rest.size())));
    return second == "EXISTS" || second == "EXPUNGE" || second == "FETCH" ? LineMeaning::changed : LineMeaning::nothing;
}

// The literal count a line ends with ("… {42}"), if any.
std::optional<std::size_t> trailingLiteral(std::string_view line)
{
    if (!line.ends_with('}')) {
        return std::nullopt;
    }
    const auto open = line.rfind('{');
    // Rejects "{}", which has no digit between the braces: there open is 0 and the size 2, and 2 >
    // 1.
    if (open == std::string_view::npos || open + 2 > line.size() - 1) {
        return std::nullopt;
    }
    // In "x {42}" the size is 6 and open is 2, so two characters from index 3 are taken: "42".
    const std::string_view digits = line.substr(open + 1, line.size() - open - 2);
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    // The response watch has refused counts above its limit before they got here.
    return static_cast<std::size_t>(std::stoull(std::string(digits)));
}

// One response line, with any literals it carries, read through the library's buffer.
int readResponseLine(mailimap* session, std::string& line)
{
    MMAPString* buffer = mmap_string_new("");
    if (!buffer) {
        return MAILIMAP_ERROR_MEMORY;
    }
    line.clear();
    int result = MAILIMAP_NO_ERROR;
    while (true) {
        const char* read = mailstream_read_line(session->imap_stream, buffer);
        // At the end of the stream the library answers with what it has, without a line end (an
        // empty line once the server has closed): the connection is gone, however often it is read.
        if (!read || buffer->len == 0 || buffer->str[buffer->len - 1] != '\n') {
            result = MAILIMAP_ERROR_STREAM;
            break;
        }
        std::size_t length = buffer->len - 1;
        // A bare line feed is accepted as a line end too.
        if (length > 0 && buffer->str[length - 1] == '\r') {
            --length;
        }
        // Appends, because a response with literals arrives in pieces. "* 7 FETCH (BODY {3}", the
        // three bytes "abc" and then ")" become one line, "* 7 FETCH (BODY {3}abc)". The loop ends
        // at the piece that announces no further literal.
        line.append(buffer->str, length);
        const auto literal = trailingLiteral(line);
        if (!literal) {
            break;
        }
        std::string content(*literal, '\0');
        std::size_t got = 0;
        while (got < content.size()) {
            // A read may return fewer bytes than asked for, so it repeats until the announced
            // count is complete. Stopping early would make the rest of the literal look like the
            // next response line.
            const ssize_t n = mailstream_read(session->imap_stream, content.data() + got, content.size() - got);
            if (n <= 0) {
                mmap_string_free(buffer);
                return MAILIMAP_ERROR_STREAM;
            }
            got += static_cast<std::size_t>(n);
        }
        line += content;
    }
    mmap_string_free(buffer);
    return result;
}

}  // namespace

IMAPIdleSession::IMAPIdleSession(std::unique_ptr<IMAPConnection> connection, Settings settings)
    : connection_(std::move(connection))
    , settings_(settings)
{
    // Started in the body and not in the initializer list, so that all members exist before run()
    // uses them.
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

IMAPIdleSession::~IMAPIdleSession()
{
    // The worker uses this object's members, so it has to be finished before they are destroyed.
    stop();
    join();
}

void IMAPIdleSession::stop() noexcept
{
    // Only asks; it does not wait. The callback registered in run() signals wake_, which gets the
    // worker out of its poll. Use join() to wait for the end.
    thread_.request_stop();
}

void IMAPIdleSession::join()
{
    // A thread cannot join itself, so a call from the worker returns without waiting; a second
    // call finds nothing to join.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
        thread_.join();
    }
}

std::optional<IMAPIdleEvent> IMAPIdleSession::next(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    // Returns on an event, at the end of the session or when the caller's token is stopped. That
    // token ends only this wait, not the session.
    changed_.wait(lock, stop, [this] { return !events_.empty() || finished_; });
    // Queued events are handed out even after a stop or the end, so the closed event is seen
    // before the first empty result caused by finishing.
    if (events_.empty()) {
        return std::nullopt;
    }
    const IMAPIdleEvent event = events_.front();
    events_.pop_front();
    return event;
}

void IMAPIdleSession::push(IMAPIdleEvent event)
{
    {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }
    changed_.notify_all();
}

void IMAPIdleSession::run(std::stop_token stop)
{
    // Wakes the poll of the idling connection.
    std::stop_callback wake(stop, [this] { wake_.signal(); });
    try {
        idle(*connection_, stop);
    } catch (const std::exception& error) {
        // A stop may cut the connection short; only a failure of its own is worth a line.
        if (!stop.stop_requested()) {
            Log::info(
                "sync", "IDLE-anslutningen bröts: " + std::string(MailServerError::classify(error, {}).logCode()));
        }
    }
    // Released on the worker before the end is announced, so a consumer that sees closed knows the
    // connection is already gone.
    connection_.reset();
    {
        std::lock_guard lock(mutex_);
        // Set under the same lock as finished_, so no consumer can find the session finished
        // without the closed event in the queue.
        events_.push_back(IMAPIdleEvent::closed);
        finished_ = true;
    }
    changed_.notify_all();
}

// Each round sends IDLE, reads lines until the renewal time or a stop, ends the IDLE with DONE and
// looks for changes that came with the answer. Failures leave as exceptions, which run() handles.
void IMAPIdleSession::idle(IMAPConnection& connection, std::stop_token stop)
{
    auto lastNoop = std::chrono::steady_clock::now();
    std::string line;
    while (true) {
        connection.run([](mailimap* session) { return mailimap_idle(session); });
        const auto renewAt = std::chrono::steady_clock::now() + settings_.renewal;
        bool stopping = false;
        while (true) {
            // Bytes the library has already read are invisible to a poll of the socket. Without
            // this test a complete line could lie in the buffer until the server happened to send
            // more.
            const bool buffered = connection.session()->imap_stream->read_buffer_len > 0;
            if (!buffered) {
                const auto readiness = connection.stream().waitReadable(renewAt, wake_.fd());
                if (readiness == TLSStream::Readiness::deadline) {
                    break;
                }
                if (readiness == TLSStream::Readiness::woken) {
                    stopping = stop.stop_requested();
                    if (stopping) {
                        break;
                    }
                    // Woken without a stop request: wait again, with the renewal time unchanged.
                    continue;
                }
            }
            // The command time limit applies only once there is something to read; the long quiet
            // wait happens in waitReadable(), outside run().
            connection.run([&line](mailimap* session) { return readResponseLine(session, line); });
            switch (meaning(line)) {
            case LineMeaning::changed:
                push(IMAPIdleEvent::changed);
                break;
            case LineMeaning::bye:
                // The server closes the connection after BYE: nothing more will come.
                return;
            case LineMeaning::nothing:
                break;
            }
        }
        // Taken before DONE, because the library updates this count while it reads the answer; the
        // comparison below needs the old value.
        const std::uint32_t existsBefore
            = connection.session()->imap_selection_info ? connection.session()->imap_selection_info->sel_exists : 0;
        connection.run([](mailimap* session) { return mailimap_idle_done(session); }, IMAPConnection::Step::command,
            settings_.doneTimeout);
        // Changes that arrived together with the answer to DONE.
        const mailimap* session = connection.session();
        const bool changedMeanwhile
            = (session->imap_selection_info && session->imap_selection_info->sel_exists != existsBefore)
            || (session->imap_response_info
                && ((session->imap_response_info->rsp_expunged
                        && !clist_isempty(session->imap_response_info->rsp_expunged))
                    || (session->imap_response_info->rsp_fetch_list
                        && !clist_isempty(session->imap_response_info->rsp_fetch_list))));
        if (changedMeanwhile) {
            push(IMAPIdleEvent::changed);
        }
        // Checked after DONE, since a LOGOUT may not be sent while the IDLE is still open.
        if (stopping) {
            connection.logout();
            return;
        }
        // Looked at only between IDLE rounds, so the gap between two NOOPs can exceed the interval
        // by about one renewal period.
        if (std::chrono::steady_clock::now() - lastNoop >= settings_.noopInterval) {
            connection.run([](mailimap* session) { return mailimap_noop(session); });
            lastNoop = std::chrono::steady_clock::now();
        }
    }
}

}  // namespace corvane

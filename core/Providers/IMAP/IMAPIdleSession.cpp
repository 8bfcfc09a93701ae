#include "Providers/IMAP/IMAPIdleSession.h"

#include "Platform/CancellationError.h"
#include "Providers/IMAP/IMAPConnection.h"

#include <libetpan/libetpan.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <system_error>

namespace corvane {

namespace {

std::string uppercased(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
        [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return result;
}

enum class LineMeaning { nothing, changed, bye };

// An untagged response during IDLE: "* 5 EXISTS", "* 3 EXPUNGE", "* 7 FETCH (…)", "* VANISHED …", "* BYE …".
LineMeaning meaning(std::string_view line)
{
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
    if (first.empty() || first.find_first_not_of("0123456789") != std::string::npos) {
        return LineMeaning::nothing;
    }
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
    if (open == std::string_view::npos || open + 2 > line.size() - 1) {
        return std::nullopt;
    }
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
        const char* read = mailstream_read_line_remove_eol(session->imap_stream, buffer);
        if (!read) {
            result = MAILIMAP_ERROR_STREAM;
            break;
        }
        line.append(buffer->str, buffer->len);
        const auto literal = trailingLiteral(line);
        if (!literal) {
            break;
        }
        std::string content(*literal, '\0');
        std::size_t got = 0;
        while (got < content.size()) {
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

Clock::Duration IMAPIdleSession::reconnectDelay(int attempt, double random01)
{
    const int exponent = std::clamp(attempt - 1, 0, 10);
    const double base = std::min(std::ldexp(1.0, exponent), 120.0);
    const double factor = 0.8 + 0.4 * std::clamp(random01, 0.0, 1.0);
    return std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(base * factor));
}

IMAPIdleSession::IMAPIdleSession(
    std::unique_ptr<IMAPConnection> first, Connector reconnect, Settings settings, const Clock& clock, Random random)
    : first_(std::move(first))
    , reconnect_(std::move(reconnect))
    , settings_(settings)
    , clock_(clock)
    , random_(std::move(random))
{
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

IMAPIdleSession::~IMAPIdleSession()
{
    stop();
    join();
}

void IMAPIdleSession::stop() noexcept
{
    thread_.request_stop();
}

void IMAPIdleSession::join()
{
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
        thread_.join();
    }
}

std::optional<IMAPIdleEvent> IMAPIdleSession::next(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, stop, [this] { return !events_.empty() || finished_; });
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
    // Wakes the poll of the idling connection and the waits of the clock.
    std::stop_callback wake(stop, [this] { wake_.signal(); });
    std::unique_ptr<IMAPConnection> connection = std::move(first_);
    int attempt = 0;
    while (!stop.stop_requested()) {
        if (!connection) {
            ++attempt;
            if (!clock_.sleepFor(reconnectDelay(attempt, random_()), stop)) {
                break;
            }
            try {
                connection = reconnect_(stop);
                attempt = 0;
            } catch (const std::exception&) {
                // Unreachable, refused or cancelled: the next round waits longer or ends.
                continue;
            }
        }
        bool reportedClosed = false;
        try {
            idle(*connection, stop, reportedClosed);
        } catch (const std::exception&) {
            // A broken connection; reported below and replaced.
        }
        if (stop.stop_requested()) {
            break;
        }
        if (!reportedClosed) {
            push(IMAPIdleEvent::closed);
        }
        connection.reset();
    }
    connection.reset();
    {
        std::lock_guard lock(mutex_);
        events_.push_back(IMAPIdleEvent::closed);
        finished_ = true;
    }
    changed_.notify_all();
}

void IMAPIdleSession::idle(IMAPConnection& connection, std::stop_token stop, bool& reportedClosed)
{
    auto lastNoop = std::chrono::steady_clock::now();
    std::string line;
    while (true) {
        connection.run([](mailimap* session) { return mailimap_idle(session); });
        const auto renewAt = std::chrono::steady_clock::now() + settings_.renewal;
        bool stopping = false;
        while (true) {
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
                    continue;
                }
            }
            connection.run([&line](mailimap* session) { return readResponseLine(session, line); });
            switch (meaning(line)) {
            case LineMeaning::changed:
                push(IMAPIdleEvent::changed);
                break;
            case LineMeaning::bye:
                if (!reportedClosed) {
                    push(IMAPIdleEvent::closed);
                    reportedClosed = true;
                }
                break;
            case LineMeaning::nothing:
                break;
            }
        }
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
        if (stopping) {
            connection.logout();
            return;
        }
        if (std::chrono::steady_clock::now() - lastNoop >= settings_.noopInterval) {
            connection.run([](mailimap* session) { return mailimap_noop(session); });
            lastNoop = std::chrono::steady_clock::now();
        }
    }
}

}  // namespace corvane

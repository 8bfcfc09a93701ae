/*
 * Replaces the surroundings of the compose code with objects that a test controls: a scheduler on
 * a manual clock, an editor that keeps its document as a plain value, and a host that records what
 * it is told. A test sets the host's public fields to choose its answers and reads the recorded
 * lists afterwards. No thread or timer is involved, as scheduled calls run inside advance() on the
 * caller's thread.
 */
#pragma once

#include "Compose/ComposeServices.h"
#include "Compose/NewDraft.h"
#include "ManualClock.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::testing {

// Scheduled calls run when the test moves the manual clock past their time.
class ManualScheduler final : public ComposeScheduler {
public:
    explicit ManualScheduler(ManualClock& clock)
        : clock_(clock)
    {
    }

    Token after(std::chrono::milliseconds delay, std::function<void()> call) override
    {
        // Tokens count up from 1, so 0 is not handed out at the start.
        tasks_.push_back({++last_, clock_.now() + delay, std::move(call)});
        return last_;
    }
    void cancel(Token token) override
    {
        // A token whose call has already run matches nothing, so cancelling late does no harm.
        std::erase_if(tasks_, [&](const Task& task) { return task.token == token; });
    }
    // Moves the clock in steps of 100 ms, running what falls due.
    void advance(std::chrono::milliseconds span)
    {
        // A span of 250 ms moves the clock by 100, 100 and 50. The small steps let a call that
        // schedules another one count its delay from near its own due time, not from the end of
        // the span.
        for (auto left = span; left.count() > 0; left -= std::chrono::milliseconds(100)) {
            clock_.advance(std::min(left, std::chrono::milliseconds(100)));
            // The search starts again after each call, because the call may add or cancel tasks.
            // Calls due in the same step run in the order they were scheduled.
            while (true) {
                const auto due
                    = std::find_if(tasks_.begin(), tasks_.end(), [&](const Task& t) { return t.at <= clock_.now(); });
                if (due == tasks_.end()) {
                    break;
                }
                // The task leaves the list before its call runs: the call may schedule more, which
                // would make `due` invalid, and pending() no longer counts it.
                auto call = std::move(due->call);
                tasks_.erase(due);
                call();
            }
        }
    }
    std::size_t pending() const { return tasks_.size(); }

private:
    struct Task {
        Token token;
        Clock::TimePoint at;
        std::function<void()> call;
    };
    ManualClock& clock_;
    std::vector<Task> tasks_;
    Token last_ = 0;
};

// A document held as a body, as the editor adapter would hold it.
class BodyEditor final : public ComposeEditor {
public:
    RichBody document;

    RichBody body() const override { return document; }
    void setBody(const RichBody& body) override { document = body; }
    void setImage(std::size_t ordinal, const RichBody::Image& image) override
    {
        for (auto& paragraph : document.paragraphs) {
            for (auto& run : paragraph.runs) {
                // The count goes down only at runs that hold an image: ordinal 1 passes the first
                // image and replaces the second. An ordinal past the last image changes nothing.
                if (run.image && ordinal-- == 0) {
                    run.image = image;
                    return;
                }
            }
        }
    }
    void insertImage(const RichBody::Image& image, int width, int height) override
    {
        shownSizes.push_back({width, height});
        RichBody::Paragraph paragraph;
        paragraph.runs.push_back({.text = std::string(RichBody::imageCharacter), .image = image});
        document.paragraphs.push_back(std::move(paragraph));
    }
    std::vector<std::pair<int, int>> shownSizes;
};

class RecordingHost final : public ComposeHost {
public:
    struct Queued {
        std::int64_t opId;
        std::int64_t draftId;
        std::string subject;
        std::int64_t accountId;
        double delay;
        std::optional<std::chrono::system_clock::time_point> scheduledAt;
    };

    bool ready = true;
    std::optional<std::filesystem::path> dataDirectory;
    std::optional<double> undoSeconds;
    std::vector<std::int64_t> kicks;
    std::vector<Queued> queued;

    bool storeReady() const override { return ready; }
    void kick(std::int64_t accountId) override { kicks.push_back(accountId); }
    void didQueueSend(std::int64_t opId, std::int64_t draftId, const std::string& subject, std::int64_t accountId,
        double delay, std::optional<std::chrono::system_clock::time_point> scheduledAt) override
    {
        queued.push_back({opId, draftId, subject, accountId, delay, scheduledAt});
    }
    std::optional<std::filesystem::path> newDraftDirectory() override
    {
        return NewDraft::newDraftDirectory(dataDirectory);
    }
    std::optional<std::filesystem::path> draftsDirectory() const override
    {
        return NewDraft::draftsDirectory(dataDirectory);
    }
    // PNG files are images: the width and height of their header.
    std::optional<ImageSize> imageSize(const std::filesystem::path& file) override
    {
        std::ifstream in(file, std::ios::binary);
        std::string header(24, '\0');
        // A PNG has its width at byte 16 and its height at byte 20, four bytes each, so 24 bytes
        // are enough. A shorter file fails the read.
        if (!in.read(header.data(), 24) || !header.starts_with("\x89PNG")) {
            return std::nullopt;
        }
        const auto number = [&](int at) {
            int value = 0;
            for (int i = 0; i < 4; ++i) {
                // The numbers are big-endian: bytes 0, 0, 1, 44 give 300. Without the cast, a byte
                // above 127 could count as negative.
                value = value * 256 + static_cast<unsigned char>(header[at + i]);
            }
            return value;
        };
        return ImageSize{number(16), number(20)};
    }
    std::optional<double> numberSetting(const std::string& key) const override
    {
        return key == "undoSendSeconds" ? undoSeconds : std::nullopt;
    }
};

}  // namespace corvane::testing

#pragma once

#include "ComposeStoreTest.h"
#include "Compose/ComposeController.h"
#include "Compose/DraftStore.h"
#include "Compose/NewDraft.h"
#include "Compose/StoredCompose.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace corvane::testing {

// Scheduled calls run when the test moves the manual clock past their time.
class ManualScheduler final : public ComposeScheduler {
public:
    explicit ManualScheduler(ManualClock& clock) : clock_(clock) { }

    Token after(std::chrono::milliseconds delay, std::function<void()> call) override
    {
        tasks_.push_back({++last_, clock_.now() + delay, std::move(call)});
        return last_;
    }
    void cancel(Token token) override
    {
        std::erase_if(tasks_, [&](const Task& task) { return task.token == token; });
    }
    // Moves the clock in steps of 100 ms, running what falls due.
    void advance(std::chrono::milliseconds span)
    {
        for (auto left = span; left.count() > 0; left -= std::chrono::milliseconds(100)) {
            clock_.advance(std::min(left, std::chrono::milliseconds(100)));
            while (true) {
                const auto due = std::find_if(tasks_.begin(), tasks_.end(), [&](const Task& t) { return t.at <= clock_.now(); });
                if (due == tasks_.end()) {
                    break;
                }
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
    void didQueueSend(std::int64_t opId, std::int64_t draftId, const std::string& subject, std::int64_t accountId, double delay,
        std::optional<std::chrono::system_clock::time_point> scheduledAt) override
    {
        queued.push_back({opId, draftId, subject, accountId, delay, scheduledAt});
    }
    std::optional<std::filesystem::path> newDraftDirectory() override { return NewDraft::newDraftDirectory(dataDirectory); }
    // PNG files are images: the width and height of their header.
    std::optional<ImageSize> imageSize(const std::filesystem::path& file) override
    {
        std::ifstream in(file, std::ios::binary);
        std::string header(24, '\0');
        if (!in.read(header.data(), 24) || !header.starts_with("\x89PNG")) {
            return std::nullopt;
        }
        const auto number = [&](int at) {
            int value = 0;
            for (int i = 0; i < 4; ++i) {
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

// A store with one account, a stored draft and a compose session over them.
class ComposeSessionTest : public ComposeStoreTest {
protected:
    ComposeSessionTest() { host.dataDirectory = folder.path(); }

    std::unique_ptr<ComposeController> open(std::int64_t draftId)
    {
        auto controller = ComposeController::open(draftId, {stored, host, scheduler, *clock});
        if (controller) {
            controller->attachEditor(&editor);
            editor.document = controller->initialBody();
        }
        return controller;
    }

    Draft newDraft(Draft draft = {})
    {
        draft.accountId = draft.accountId ? draft.accountId : account;
        draft.fromEmail = draft.fromEmail.empty() ? "asa@example.se" : draft.fromEmail;
        draft.createdAt = draft.updatedAt = clock->now();
        return storedDraft(std::move(draft));
    }

    std::size_t uploads()
    {
        const auto rows = queueRows();
        return static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [](const auto& row) { return row.op == "draft"; }));
    }

    std::optional<Draft> reload(std::int64_t id) { return DraftStore(store).draft(id); }

    // A small PNG header: width and height, no pixels.
    std::filesystem::path png(const std::string& name, int width, int height)
    {
        std::string bytes = "\x89PNG\r\n\x1a\n";
        bytes += std::string("\0\0\0\x0dIHDR", 8);
        for (const int value : {width, height}) {
            for (int shift = 24; shift >= 0; shift -= 8) {
                bytes += static_cast<char>((value >> shift) & 0xff);
            }
        }
        return file(name, bytes);
    }

    std::filesystem::path file(const std::string& name, const std::string& bytes)
    {
        const auto path = folder.path() / "sources" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::int64_t account = addAccount("asa@example.se");
    StoredCompose stored{store};
    RecordingHost host;
    ManualScheduler scheduler{*clock};
    BodyEditor editor;
};

}  // namespace corvane::testing

/*
 * Runs a compose controller over a stored draft, with the host, scheduler and editor held by the
 * fixture so that a test can inspect them. A test stores a row with newDraft, opens it by id, and
 * reads the outcome back through uploads and reload. The controller, the scheduler and the draft
 * times share one clock.
 */
#pragma once

#include "Compose/ComposeController.h"
#include "Compose/DraftStore.h"
#include "Compose/NewDraft.h"
#include "Compose/StoredCompose.h"
#include "ComposeDoubles.h"
#include "ComposeStoreTest.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace corvane::testing {

// A store with one account, a stored draft and a compose session over them.
class ComposeSessionTest : public ComposeStoreTest {
protected:
    ComposeSessionTest() { host.dataDirectory = folder.path(); }

    // A null controller is passed on, so a test checks the result before using it. The controller
    // gets the address of the fixture's single editor, so a second open overwrites its document.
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
        // Account and sender fall back to the fixture's when unset, but both times are overwritten
        // whatever the caller gave.
        draft.accountId = draft.accountId ? draft.accountId : account;
        draft.fromEmail = draft.fromEmail.empty() ? "asa@example.se" : draft.fromEmail;
        draft.createdAt = draft.updatedAt = clock->now();
        return storedDraft(std::move(draft));
    }

    std::size_t uploads()
    {
        const auto rows = queueRows();
        return static_cast<std::size_t>(
            std::count_if(rows.begin(), rows.end(), [](const auto& row) { return row.op == "draft"; }));
    }

    std::optional<Draft> reload(std::int64_t id) { return DraftStore(store).draft(id); }

    // A small PNG header: width and height, no pixels.
    std::filesystem::path png(const std::string& name, int width, int height)
    {
        std::string bytes = "\x89PNG\r\n\x1a\n";
        // The explicit length keeps the leading zero bytes, which would otherwise end the string
        // at once.
        bytes += std::string("\0\0\0\x0dIHDR", 8);
        for (const int value : {width, height}) {
            // Big-endian, four bytes per value: 258 becomes 00 00 01 02.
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

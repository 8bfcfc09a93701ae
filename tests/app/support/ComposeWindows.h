#pragma once

#include "QtEventLoop.h"
#include "StartedModel.h"
#include "Views/Compose/ComposeWindow.h"
#include "Views/WindowRegistry.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace corvane::testing {

// A started model with one account and compose windows opened through a window registry, as the
// compose window's tests need them.
class ComposeWindows : public StartedModel {
protected:
    void SetUp() override
    {
        startModel();
        account = addAccount("asa@example.se");
        settle();
        registry = std::make_unique<WindowRegistry>([this](std::int64_t draftId) { return makeWindow(draftId); });
    }

    void TearDown() override
    {
        registry.reset();
        processPendingEvents();
        StartedModel::TearDown();
    }

    // The window's content for a draft; a test may add to it.
    virtual ComposeWindow* makeWindow(std::int64_t draftId) { return new ComposeWindow(*model, draftId); }

    // A new empty message.
    std::int64_t newDraft()
    {
        std::optional<std::optional<std::int64_t>> created;
        model->newDraft(
            ComposeKind::newMessage, std::nullopt, nullptr, [&](std::optional<std::int64_t> id) { created = id; });
        EXPECT_TRUE(processEventsUntil([&] { return created.has_value(); }, std::chrono::seconds(10)));
        return created->value();
    }

    // The draft's window once it has opened its draft or found it missing.
    ComposeWindow* openWindow(std::int64_t draftId)
    {
        auto* content = registry->openCompose(draftId)->findChild<ComposeWindow*>();
        EXPECT_TRUE(
            processEventsUntil([&] { return content->view() || content->missing(); }, std::chrono::seconds(10)));
        return content;
    }

    std::int64_t account = 0;
    std::unique_ptr<WindowRegistry> registry;
};

}  // namespace corvane::testing

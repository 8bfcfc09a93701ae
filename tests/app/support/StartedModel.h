#pragma once

#include "App/AppEnvironment.h"
#include "App/AppModel.h"
#include "InMemorySecretStore.h"
#include "ManualClock.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace corvane::testing {

// A fixture base: the application model started over a temporary data folder, offline (the
// coordinator leaves the engines alone), with in-memory secrets and a manual clock, and helpers
// that seed its database. A fixture calls startModel() in its SetUp, and resets its own views
// before StartedModel::TearDown() runs.
class StartedModel : public ::testing::Test {
protected:
    struct Options {
        // None by default: what is queued stays in the queue.
        ProviderEngines::Builder buildEngine = [](const ProviderEngines::Request&) { return nullptr; };
        // No user default is set unless this answers one.
        std::function<QVariant(const QString&)> userDefault = [](const QString&) { return QVariant(); };
        // None by default: a settings change is not kept.
        std::function<void(const QString&, const QVariant&)> setUserDefault;
        // Below the temporary folder.
        std::filesystem::path dataFolder = "Corvane";
        // Below the temporary folder; none when empty.
        std::filesystem::path attachmentCache;
        // Offline by default, so the coordinator leaves the engines alone.
        bool online = false;
        // No OAuth client by default: Gmail and Microsoft sign-in are off. The clock is the model's.
        OAuthSignIn::Options signIn;
        WebAuthenticationSession::OpenURL openBrowser;
        // The program's own client by default.
        std::optional<OneClickUnsubscriber> oneClickUnsubscriber;
    };

    // User defaults answered from the map as it is when each is asked; the map outlives the model.
    static std::function<QVariant(const QString&)> defaultsFrom(const std::map<QString, QVariant>& defaults);

    // Starts the model and keeps its store; a failure to reach the ready state fails the test.
    void startModel(Options options);
    void startModel();
    void TearDown() override;

    // An active account, saved as account setup saves it.
    std::int64_t addAccount(
        const std::string& email, AccountKind kind = AccountKind::imap, const std::string& color = "teal");
    // The path is also the mailbox's name.
    std::int64_t addMailbox(std::int64_t accountId, const std::string& path, MailboxRole role = MailboxRole::custom);
    // A message numbered in the order added ("Subject 1", "<m1@example.org>"), from "Sender" and
    // dated now, with its search document; `adjust` changes it before it is stored.
    std::int64_t addMessage(
        std::int64_t accountId, std::int64_t mailboxId, const std::function<void(Message&)>& adjust = {});

    // Every commit so far has reached the model and the views.
    void settle();
    // The list shows these messages as their stored rows, in this order, as the message list
    // would after its next read.
    void show(const std::vector<std::int64_t>& ids);

    TemporaryDirectory folder;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::unique_ptr<AppModel> model;
    std::optional<MailStore> store;
    // How many messages addMessage() has stored.
    int messages = 0;
};

}  // namespace corvane::testing

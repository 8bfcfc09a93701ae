#pragma once

#include "App/MailServiceServices.h"
#include "Platform/Clock.h"
#include "Providers/IMAP/DiscoveredSettings.h"
#include "Storage/AppDatabase.h"
#include "Storage/StorageLocation.h"

#include <QString>
#include <QVariant>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace corvane {

// Everything the application model is built with: where its data lives, how the database opens,
// the user defaults, the clock and the services that reach outside the process. system() is the
// application's one composition root; tests give their own.
struct AppEnvironment {
    std::function<StorageLocation()> dataLocation;
    // Opens and migrates the database; called on the model's opening worker.
    std::function<std::shared_ptr<AppDatabase>(const StorageLocation&)> openDatabase;
    // Nothing when there is no cache folder.
    std::function<std::optional<std::filesystem::path>()> attachmentCache;
    // A user default by key; an invalid value when it is not set.
    std::function<QVariant(const QString& key)> userDefault;
    // Stores a user default; without one, settings changes are not kept.
    std::function<void(const QString& key, const QVariant& value)> setUserDefault;
    std::shared_ptr<const Clock> clock;
    MailService::Services services;
    // The account-setup window's look-ups; both block and run on a worker, and a missing one
    // answers nothing. Server settings for an address (nothing when none were found), and the
    // other host names a server's certificate is valid for.
    std::function<std::optional<DiscoveredSettings>(const std::string& email, std::stop_token stop)> discoverServers;
    std::function<std::vector<std::string>(const std::string& host, int port, std::stop_token stop)> certificateHosts;

    // The user's data and cache folders, the real database, QSettings, the system clock, and the
    // machine's network, engines, keychain, HTTPS, DNS and certificate checks.
    static AppEnvironment system();
};

}  // namespace corvane

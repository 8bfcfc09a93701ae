/*
 * Assembles the environment of the running application, wrapping the database, the settings and
 * the server look-ups in functions so that none of them is touched until the model calls it.
 */
#include "App/AppEnvironment.h"

#include "App/AttachmentCache.h"
#include "Auth/HTTPTransport.h"
#include "Platform/SystemDNSResolver.h"
#include "Providers/IMAP/ServerDiscovery.h"
#include "Security/CertificateNames.h"

#include <QSettings>

namespace corvane {

AppEnvironment AppEnvironment::system()
{
    auto clock = std::make_shared<SystemClock>();
    MailService::Services services = MailService::Services::system();
    // Replaces the services' own clock with the one the model gets, so both read the same
    // instance; it has to happen before services is moved below.
    services.clock = clock;
    return AppEnvironment{
        .dataLocation = &StorageLocation::applicationSupport,
        .openDatabase = [](const StorageLocation& location) { return AppDatabase::open(location); },
        .attachmentCache = &AttachmentCache::directory,
        .userDefault = [](const QString& key) { return QSettings().value(key); },
        .setUserDefault = [](const QString& key, const QVariant& value) { QSettings().setValue(key, value); },
        .clock = clock,
        .services = std::move(services),
        .discoverServers =
            [](const std::string& email, std::stop_token stop) {
                // Built for each call, so no discovery object is shared between workers. The stop
                // token is passed on to let the caller end the search.
                const ServerDiscovery discovery(HTTPTransport::shared(), std::make_shared<SystemDNSResolver>());
                return discovery.discover(email, stop);
            },
        .certificateHosts =
            [](const std::string& host, int port, std::stop_token stop) {
                return CertificateNames::validNames(host, port, CertificateNames::Options{}, stop);
            },
    };
}

}  // namespace corvane

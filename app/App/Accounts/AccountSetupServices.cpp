/*
 * Builds the set of callbacks a setup flow works with and keeps its look-ups off the GUI thread.
 * Server discovery, stored settings and certificate names go through run, which posts the work to
 * work_ and queues the result back to this object's thread; sign-in is handed straight to the mail
 * service. The callbacks capture this, so they must not be called after this object is gone. They
 * ask the context for the mail service at each call, because there may be none.
 */
#include "App/Accounts/AccountSetupServices.h"

#include "App/AppContext.h"
#include "App/AppEnvironment.h"
#include "App/MailService.h"
#include "Providers/MailServerError.h"

#include <QMetaObject>

#include <utility>

namespace corvane {

AccountSetupServices::AccountSetupServices(const AppContext& context, QObject* parent)
    : QObject(parent)
    , context_(context)
{
}

AccountSetupServices::~AccountSetupServices()
{
    shutdown();
}

void AccountSetupServices::shutdown()
{
    // Runs a second time from the destructor after an explicit shutdown, so cancelling again has
    // to do no harm.
    work_.cancel();
}

template <class Value>
void AccountSetupServices::run(std::function<Value(std::stop_token)> work, std::function<void(Value)> done)
{
    work_.post([this, work = std::move(work), done = std::move(done)](std::stop_token stop) {
        // A stop does not interrupt the work by itself: the work has to watch the token. Otherwise
        // it runs to its end and only its value is dropped.
        Value value = work(stop);
        if (stop.stop_requested()) {
            return;
        }
        // With this as the context object, Qt runs done on this object's thread and discards the
        // queued call if the object is destroyed first.
        QMetaObject::invokeMethod(
            this, [done, value = std::move(value)]() mutable { done(std::move(value)); }, Qt::QueuedConnection);
    });
}

AccountSetupFlow::Services AccountSetupServices::services()
{
    // The environment lives as long as the context, which outlives this object and its worker.
    const AppEnvironment& environment = context_.environment();
    AccountSetupFlow::Services services;
    services.available = [this] { return context_.mail() != nullptr; };
    services.discover
        = [this, &environment](std::string email, std::function<void(std::optional<DiscoveredSettings>)> done) {
              // The value type is written out because it cannot be deduced from a lambda passed as
              // a std::function.
              run<std::optional<DiscoveredSettings>>(
                  [&environment, email](std::stop_token stop) -> std::optional<DiscoveredSettings> {
                      // An environment without this function counts as nothing found, which leads
                      // the flow to its manual fields.
                      return environment.discoverServers ? environment.discoverServers(email, stop) : std::nullopt;
                  },
                  std::move(done));
          };
    services.storedSettings
        = [this](std::int64_t accountId, std::function<void(std::optional<IMAPAccounts::Settings>)> done) {
              // Read here, on the calling thread, so that the worker gets a plain pointer and does
              // not touch the context.
              MailService* mail = context_.mail();
              if (!mail) {
                  // Answers inside the call itself, unlike the queued path below.
                  done(std::nullopt);
                  return;
              }
              // The service outlives this worker: the model stops the worker first.
              run<std::optional<IMAPAccounts::Settings>>(
                  [mail, accountId](std::stop_token) { return mail->serverSettings(accountId); }, std::move(done));
          };
    services.certificateHosts
        = [this, &environment](std::string host, int port, std::function<void(std::vector<std::string>)> done) {
              run<std::vector<std::string>>(
                  [&environment, host, port](std::stop_token stop) {
                      return environment.certificateHosts ? environment.certificateHosts(host, port, stop)
                                                          : std::vector<std::string>();
                  },
                  std::move(done));
          };
    // Without a mail service (the database is not open) the flow offers no sign-in; this answers
    // only a call that raced the shutdown.
    services.signIn = [this](IMAPAccounts::Settings settings, std::string password,
                          std::function<void(AsyncResult<Account>)> done) {
        // This does not pass through work_, so shutdown() does not cancel a sign-in already handed
        // over.
        if (MailService* mail = context_.mail()) {
            mail->addIMAPAccount(std::move(settings), std::move(password), nullptr, std::move(done));
        } else {
            done(AsyncResult<Account>::failure(
                std::make_exception_ptr(MailServerError::other("The mail service is not running."))));
        }
    };
    return services;
}

}  // namespace corvane

#pragma once

#include "App/Accounts/AccountSetupFlow.h"
#include "App/WorkQueue.h"

#include <QObject>

namespace corvane {

class AppContext;

// What the account-setup windows work with: the server look-up and the certificate names of the
// model's environment and the stored settings of an account run on this object's worker and
// answer on the GUI thread; sign-in goes through the mail service. Each window's flow takes its
// services from here, and drops an answer that arrives after it is gone.
//
// GUI thread only. Its destructor (or shutdown()) stops the worker, so no answer arrives after it.
class AccountSetupServices : public QObject {
    Q_OBJECT

public:
    explicit AccountSetupServices(const AppContext& context, QObject* parent = nullptr);
    ~AccountSetupServices() override;

    AccountSetupFlow::Services services();
    // Asks the look-up under way to stop and drops those queued.
    void shutdown();

private:
    // `work` runs on the worker; `done` on the GUI thread with its result, unless stopped.
    template <class Value>
    void run(std::function<Value(std::stop_token)> work, std::function<void(Value)> done);

    const AppContext& context_;
    WorkQueue work_{"kontoinställning", 2};
};

}  // namespace corvane

#include "Providers/AccountSyncEngine.h"

#include "Providers/MailServerError.h"

namespace corvane {

void AccountSyncEngine::addLabel(std::int64_t messageId, const Mailbox& label)
{
    if (!label.isLabel) {
        throw MailServerError::rejected("not a label");
    }
    move(messageId, std::nullopt, label);
}

bool AccountSyncEngine::cancelScheduledSend(const std::string& /*ref*/)
{
    throw MailServerError::rejected("scheduled send is not held by this provider");
}

}  // namespace corvane

/*
 * Supplies the default behaviour of the engine interface for providers without special support.
 * Adding a label goes through the engine's own move, cancelling a scheduled send is refused, and
 * closing does nothing.
 */
#include "Providers/AccountSyncEngine.h"

#include "Providers/MailServerError.h"

#include <utility>

namespace corvane {

void AccountSyncEngine::addLabel(std::int64_t messageId, const Mailbox& label, std::stop_token stop)
{
    if (!label.isLabel) {
        throw MailServerError::rejected("not a label");
    }
    move(messageId, std::nullopt, label, std::move(stop));
}

bool AccountSyncEngine::cancelScheduledSend(const std::string& /*ref*/, std::stop_token /*stop*/)
{
    throw MailServerError::rejected("scheduled send is not held by this provider");
}

void AccountSyncEngine::close() noexcept
{
}

FolderManaging* AccountSyncEngine::folderManagement() noexcept
{
    return nullptr;
}

}  // namespace corvane

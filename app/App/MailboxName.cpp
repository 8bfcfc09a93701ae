/*
 * Chooses what a mailbox is called and which symbol it gets, both by its role. The custom role
 * breaks out of each switch to the fallback below it: the stored name in title(), the folder
 * symbol in symbol().
 */
#include "App/MailboxName.h"

#include "CoreModel/MailboxRole.h"

namespace corvane::MailboxName {

QString title(const Mailbox& mailbox)
{
    switch (mailbox.role) {
    case MailboxRole::inbox:
        // qtTrId() returns the id itself when no loaded translation has it.
        return qtTrId("mailbox.inbox");
    case MailboxRole::sent:
        return qtTrId("mailbox.sent");
    case MailboxRole::drafts:
        return qtTrId("mailbox.drafts");
    case MailboxRole::trash:
        return qtTrId("mailbox.trash");
    case MailboxRole::spam:
        return qtTrId("mailbox.spam");
    case MailboxRole::archive:
        return qtTrId("mailbox.archive");
    case MailboxRole::custom:
        break;
    }
    return QString::fromStdString(mailbox.name);
}

QString pathTitle(const Mailbox& mailbox)
{
    // A custom folder named "Bills" with path "Work/Bills" gives "Work/Bills" here and "Bills"
    // from title(), so equal names under different parents stay distinguishable.
    return mailbox.role == MailboxRole::custom ? QString::fromStdString(mailbox.path) : title(mailbox);
}

QString symbol(MailboxRole role)
{
    switch (role) {
    case MailboxRole::inbox:
        return QStringLiteral("tray");
    case MailboxRole::sent:
        return QStringLiteral("paperplane");
    case MailboxRole::drafts:
        return QStringLiteral("doc");
    case MailboxRole::trash:
        return QStringLiteral("trash");
    case MailboxRole::spam:
        return QStringLiteral("xmark.bin");
    case MailboxRole::archive:
        return QStringLiteral("archivebox");
    case MailboxRole::custom:
        break;
    }
    return QStringLiteral("folder");
}

}  // namespace corvane::MailboxName

#pragma once

#include "CoreModel/Mailbox.h"
#include "CoreModel/MailboxRole.h"

#include <QString>

// The one way a mailbox's name is shown: the localised role name of a system mailbox, whatever
// the server calls it, and the stored name of a custom folder verbatim.
namespace corvane::MailboxName {

QString title(const Mailbox& mailbox);
// A custom folder by its full stored path; a system mailbox by its role name.
QString pathTitle(const Mailbox& mailbox);
// The symbol that stands for a mailbox of the role wherever mailboxes are listed.
QString symbol(MailboxRole role);

}  // namespace corvane::MailboxName

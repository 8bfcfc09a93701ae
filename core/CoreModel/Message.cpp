/*
 * Chooses the sender text from the stored name and address, returning a copy.
 */
#include "CoreModel/Message.h"

namespace corvane {

std::string Message::senderDisplay() const
{
    if (fromName && !fromName->empty()) {
        return *fromName;
    }
    return fromAddr;
}

}  // namespace corvane

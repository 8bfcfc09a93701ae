#pragma once

#include "CoreModel/AccountKind.h"
#include "CoreModel/Message.h"

#include <string>

namespace corvane {

// One message as the reader shows it, with the colour and kind of its account; a message whose
// account row is gone still shows, as an IMAP account's in indigo.
struct MessageDetail {
    Message message;
    std::string accountColor;
    AccountKind accountKind = AccountKind::imap;

    friend bool operator==(const MessageDetail&, const MessageDetail&) = default;
};

}  // namespace corvane

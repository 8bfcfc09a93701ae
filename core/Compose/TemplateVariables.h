#pragma once

#include "CoreModel/EmailAddress.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The variables a template's text may hold, each written as its Swedish or English name in
// braces ("{förnamn}", "{Date}", "{ sender account }"): the recipient's first name, today's
// date and the sender address.
struct TemplateVariables {
    enum class Variable { firstName, date, senderAccount };

    // The values put in, as the compose window computes them.
    struct Context {
        std::string firstName;
        std::string date;
        std::string senderAccount;
    };

    // The variable a name stands for, the name lower-cased and composed; nothing for any other.
    static std::optional<Variable> variable(std::string_view name);
    // The text with every known variable replaced by its value. Case and spaces or tabs around a
    // name do not matter; an unknown name stays with its braces; a "{" without a "}" within 40
    // characters leaves the rest of the text as written. Replaced values are not scanned again.
    static std::string render(std::string_view text, const Context& context);
    // The recipient's first name: from a display name (the first given name of "Surname, Given"),
    // else from an address whose local part starts with letters ("anna.berg@" gives "Anna");
    // empty when neither gives one.
    static std::string firstName(const std::optional<EmailAddress>& address);
};

}  // namespace corvane

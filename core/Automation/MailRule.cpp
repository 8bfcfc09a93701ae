/*
 * Flattens a message into the texts a rule is compared with and leaves the comparing to
 * RuleMatcher; both matches overloads end in the same test.
 */
#include "Automation/MailRule.h"

#include "Automation/RuleMatcher.h"

namespace corvane {

MailRule::Candidate::Candidate(const Message& message)
    : subject(message.subject)
    , hasAttachments(message.hasAttachments)
{
    const auto add = [](std::vector<std::string>& list, const std::string& text) {
        if (!text.empty()) {
            list.push_back(text);
        }
    };
    add(from, message.fromAddr);
    add(from, message.fromName.value_or(""));
    for (const auto* list : {&message.to, &message.cc}) {
        for (const EmailAddress& entry : *list) {
            add(recipients, entry.address);
            add(recipients, entry.name.value_or(""));
        }
    }
}

bool MailRule::matches(const Candidate& candidate) const
{
    // The candidate is folded anew on each call, so trying many rules on one message this way
    // repeats that work.
    return RuleMatcher(*this).matches(RuleMatcher::FoldedCandidate(candidate));
}

bool MailRule::matches(const Message& message) const
{
    return matches(Candidate(message));
}

}  // namespace corvane

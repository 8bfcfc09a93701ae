/*
 * Decides whether a message meets a rule's conditions. The rule's values and the message's texts
 * pass through the same normalisation when their objects are built, so matching itself is plain
 * string comparison. For each message, matches() combines the conditions by all or any, and
 * holds() tests one condition against the list of texts its field selects.
 */
#include "Automation/RuleMatcher.h"

#include "Platform/TextFolding.h"
#include "Platform/Unicode.h"

#include <algorithm>

namespace corvane {

namespace {

std::vector<std::string> normalizedAll(const std::vector<std::string>& texts)
{
    std::vector<std::string> result;
    result.reserve(texts.size());
    for (const std::string& text : texts) {
        result.push_back(RuleMatcher::normalized(text));
    }
    return result;
}

// Negation is not applied here: doesNotContain gets the same answer as contains, and holds() turns
// it round once all texts are seen.
bool hits(MailRule::Operator op, const std::string& text, const std::string& value)
{
    switch (op) {
    case MailRule::Operator::contains:
    case MailRule::Operator::doesNotContain:
        return text.find(value) != std::string::npos;
    case MailRule::Operator::isEqual:
        return text == value;
    case MailRule::Operator::endsWith:
        return text.ends_with(value);
    }
    return false;
}

}  // namespace

RuleMatcher::FoldedCandidate::FoldedCandidate(const MailRule::Candidate& candidate)
    : from(normalizedAll(candidate.from))
    , recipients(normalizedAll(candidate.recipients))
    , subject{normalized(candidate.subject)}
    , hasAttachments(candidate.hasAttachments)
{
}

RuleMatcher::RuleMatcher(const MailRule& rule)
    : matchAll_(rule.matchAll)
{
    conditions_.reserve(rule.conditions.size());
    for (const MailRule::Condition& condition : rule.conditions) {
        conditions_.push_back({condition.field, condition.op, normalized(condition.value)});
    }
}

std::string RuleMatcher::normalized(std::string_view text)
{
    return Unicode::trimmed(TextFolding::folded(text));
}

bool RuleMatcher::matches(const FoldedCandidate& candidate) const
{
    // all_of is true for an empty range, so without this a rule with no conditions would match
    // every message.
    if (conditions_.empty()) {
        return false;
    }
    const auto holdsHere = [&](const FoldedCondition& condition) { return holds(condition, candidate); };
    return matchAll_ ? std::all_of(conditions_.begin(), conditions_.end(), holdsHere)
                     : std::any_of(conditions_.begin(), conditions_.end(), holdsHere);
}

bool RuleMatcher::holds(const FoldedCondition& condition, const FoldedCandidate& candidate) const
{
    // Answered before the blank check, since this field uses neither its value nor its operator.
    if (condition.field == MailRule::Field::hasAttachment) {
        return candidate.hasAttachments;
    }
    // A blank value means nothing, so it never holds, not even negated.
    if (condition.value.empty()) {
        return false;
    }
    const std::vector<std::string>& texts = condition.field == MailRule::Field::from ? candidate.from
        : condition.field == MailRule::Field::to                                     ? candidate.recipients
                                                                                     : candidate.subject;
    const bool anyHit = std::any_of(
        texts.begin(), texts.end(), [&](const std::string& text) { return hits(condition.op, text, condition.value); });
    return condition.op == MailRule::Operator::doesNotContain ? !anyHit : anyHit;
}

}  // namespace corvane

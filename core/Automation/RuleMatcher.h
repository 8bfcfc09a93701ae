#pragma once

#include "Automation/MailRule.h"

#include <string>
#include <vector>

namespace corvane {

// A rule's conditions with their values folded once, tried against candidates folded once: a
// run over thousands of messages folds each text a single time. Texts compare folded (case,
// diacritics and width ignored, canonical equivalents equal) and trimmed of white space.
class RuleMatcher {
public:
    struct FoldedCandidate {
        explicit FoldedCandidate(const MailRule::Candidate& candidate);

        std::vector<std::string> from;
        std::vector<std::string> recipients;
        std::vector<std::string> subject;
        bool hasAttachments = false;
    };

    explicit RuleMatcher(const MailRule& rule);

    bool matches(const FoldedCandidate& candidate) const;

    // The compared form of a value or a candidate text.
    static std::string normalized(std::string_view text);

private:
    struct FoldedCondition {
        MailRule::Field field;
        MailRule::Operator op;
        std::string value;
    };

    bool holds(const FoldedCondition& condition, const FoldedCandidate& candidate) const;

    std::vector<FoldedCondition> conditions_;
    bool matchAll_;
};

}  // namespace corvane

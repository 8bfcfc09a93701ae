#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// Whether a text the user wrote speaks of an attachment, in English or Swedish: attach,
// attached, attaches, attaching, attachment(s), enclosed, every form of "bifoga", and "bilaga"
// with its endings (a, an, or, orna, d, da, t), each as a whole word (no letter of any script
// directly before or after) in any letter case. Quoted lines (starting with ">" after blanks)
// are not looked at. One pass over the text, whatever its shape.
struct AttachmentReminder {
    static bool mentionsAttachment(std::string_view text);
    // The first such word, spelled as written.
    static std::optional<std::string> matchedWord(std::string_view text);
};

}  // namespace corvane

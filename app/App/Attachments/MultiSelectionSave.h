#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace corvane {

// The save part of the pane for several selected messages, from the number of their attachments
// shown as files and of those whose body was never downloaded; texts are localised.
struct MultiSelectionSave {
    // The save-all button's title; nothing when there is nothing to save, and the pane then says
    // "multi.noAttachments".
    std::optional<QString> button;
    // Under the button when some bodies are missing (their attachments are not known yet).
    std::optional<QString> unfetchedNote;

    static MultiSelectionSave of(std::int64_t attachments, std::int64_t unfetched);
};

}  // namespace corvane

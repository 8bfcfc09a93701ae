#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// One attached file or inline image of a draft; an element of the draft's attachments column.
struct DraftAttachment {
    // Unique within the draft.
    std::string id;
    std::string filename;
    std::string mimeType;
    // Present for an inline image that the HTML body references.
    std::optional<std::string> contentId;
    // The draft's own copy of the file, inside its files folder.
    std::string path;
    std::int64_t size = 0;

    friend bool operator==(const DraftAttachment&, const DraftAttachment&) = default;
};

}  // namespace corvane

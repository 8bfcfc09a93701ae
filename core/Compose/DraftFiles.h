#pragma once

#include "MIME/OutgoingMessage.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class MailStore;

// The data folder's "drafts" folder, where each draft keeps its copies of attachment files in a
// folder of its own. Paths come from stored rows, which are outside input: every operation here
// acts only on what lies inside that draft's own folder, itself inside the drafts folder, and
// never through a symbolic link below the drafts folder. Anything else is refused and logged.
class DraftFiles {
public:
    explicit DraftFiles(std::filesystem::path draftsDirectory);
    // The drafts folder beside the store's blob folder, both in the data folder.
    static DraftFiles of(const MailStore& store);

    const std::filesystem::path& directory() const noexcept { return directory_; }

    // Whether `folder` is a draft's folder: a folder right inside the drafts folder, reached
    // without a link. A path from a row that is not one is never written into.
    bool isDraftFolder(const std::string& folder) const noexcept;

    // Removes the draft's folder with everything in it. A link in the folder's place goes as a
    // link. Nothing for no path, an empty one, or one that is refused; never throws.
    void removeFolder(const std::optional<std::string>& folder) const noexcept;
    // Removes one attachment file of the draft's folder (an attachment or inline image the user
    // took out). False when it was refused or could not be removed; never throws.
    bool removeFile(const std::optional<std::string>& folder, const std::string& file) const noexcept;
    // Removes every folder right inside the drafts folder that is none of `owned` (links too, as
    // links); files there stay. Never throws.
    void removeFoldersExcept(const std::vector<std::string>& owned) const noexcept;
    // Whether `file` is a regular file inside the draft's folder, reached without a link: one that
    // sending can read. Never throws.
    bool holds(const std::optional<std::string>& folder, const std::string& file) const noexcept;
    // Throws MIME::OutgoingError::attachmentMissing for the first attachment read from a file
    // that is not a regular file inside the draft's folder, reached without a link; attachments
    // that carry their bytes read no file and pass.
    void checkAttachments(
        const std::vector<MIME::OutgoingAttachment>& attachments, const std::optional<std::string>& folder) const;

private:
    // `item` below `base`: its normal form strictly inside it, with no link at any level from
    // `base` down to the item's parent (and at the item itself unless `linkAtEnd`). Nothing when
    // refused.
    std::optional<std::filesystem::path> inside(
        const std::filesystem::path& base, const std::filesystem::path& item, bool linkAtEnd) const;
    // The draft's folder when it lies right inside the drafts folder without a link on the way.
    std::optional<std::filesystem::path> draftFolder(const std::optional<std::string>& folder, bool linkAtEnd) const;

    std::filesystem::path directory_;
};

}  // namespace corvane

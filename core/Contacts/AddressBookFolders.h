#pragma once

#include "Contacts/VCard.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <stop_token>
#include <vector>

namespace corvane {

// The address book on Linux: folders of vCard files in the layout that CardDAV sync tools write
// (vdirsyncer, khard): each folder holds ".vcf" files, or collections (sub-folders) that do. Files
// whose names start with a dot (the tools' temporary files) are skipped, and nothing deeper than a
// collection is read. Files over maxFileBytes and anything that is not a regular file are skipped.
//
// Parsed cards are cached by path, size and modification time, so a search reads only files that
// changed since the last. Safe to use from several threads; the cache is locked only while it is
// looked up or filled, never while a file is read or parsed.
class AddressBookFolders {
public:
    // A vCard with an embedded photo may be large; a file beyond this is not a contact card.
    static constexpr std::uintmax_t maxFileBytes = 1024 * 1024;

    // Called for each card in order (folders as given, then files by name); returns false to stop.
    using Visit = std::function<bool(const VCard&)>;

    // True when at least one of the folders exists and its entries can be listed.
    static bool anyReadable(const std::vector<std::filesystem::path>& folders);

    // Visits the cards of the folders until `visit` returns false or a stop is requested (checked
    // between files). Unreadable folders and files are passed over; nothing throws.
    void enumerate(const std::vector<std::filesystem::path>& folders, std::stop_token stop, const Visit& visit);

private:
    struct Cached {
        std::filesystem::file_time_type modified;
        std::uintmax_t size = 0;
        std::vector<VCard> cards;
    };

    std::vector<VCard> cards(const std::filesystem::path& file);

    std::mutex mutex_;
    std::map<std::filesystem::path, Cached> cache_;
};

}  // namespace corvane

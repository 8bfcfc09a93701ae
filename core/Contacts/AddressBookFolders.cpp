/*
 * Walks address book folders for card files and passes each parsed card to a visitor until it
 * declines or a stop is requested. Files are taken from each folder and from its direct
 * subfolders, no deeper. Parsed cards are cached per file under its change time and size, so a
 * repeated walk parses changed files only. The mutex guards the cache alone; reading, parsing and
 * visiting happen without it.
 */
#include "Contacts/AddressBookFolders.h"

#include "Contacts/VCardParser.h"
#include "Platform/Ascii.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>

namespace corvane {

namespace {

namespace fs = std::filesystem;

bool hidden(const fs::path& path)
{
    const std::string name = path.filename().string();
    return name.empty() || name.front() == '.';
}

bool isCardFile(const fs::path& path)
{
    std::error_code error;
    // The error code overload keeps a file that vanishes or cannot be examined from throwing; it
    // just does not count as a card file.
    return Ascii::equalsIgnoringCase(path.extension().string(), ".vcf") && fs::is_regular_file(path, error);
}

// The folder's entries by name, hidden ones left out; none when it cannot be listed.
std::vector<fs::path> entries(const fs::path& folder)
{
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!hidden(it->path())) {
            found.push_back(it->path());
        }
    }
    // Directory order is unspecified, so sorting gives every walk of unchanged folders the same
    // order.
    std::sort(found.begin(), found.end());
    return found;
}

// Non-blocking and checked on the open descriptor, so a file swapped for a pipe or a device after
// it was listed is refused rather than read.
std::optional<std::string> readBounded(const fs::path& file, std::uintmax_t limit)
{
    // Without O_NONBLOCK, opening a pipe that has no writer would hang here, before the type check
    // below is reached.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<std::string> bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) <= limit) {
        // One byte more than the limit, so that a file of exactly the limit can be told from one
        // that has grown beyond it.
        std::string read(static_cast<std::size_t>(limit) + 1, '\0');
        std::size_t total = 0;
        for (ssize_t count = 1; count > 0 && total < read.size();) {
            count = ::read(fd, read.data() + total, read.size() - total);
            total += count > 0 ? static_cast<std::size_t>(count) : 0;
            if (count < 0 && errno == EINTR) {
                // An interrupted read is tried again; setting the count to 1 keeps the loop going.
                count = 1;
            } else if (count < 0) {
                // Any other read error sets the total to limit + 1, which ends the loop and fails
                // the size check below, so a partial file is not returned.
                total = read.size();
            }
        }
        // A file that grew past the limit while being read counts as too large.
        if (total <= limit) {
            read.resize(total);
            bytes = std::move(read);
        }
    }
    ::close(fd);
    return bytes;
}

}  // namespace

bool AddressBookFolders::anyReadable(const std::vector<fs::path>& folders)
{
    return std::any_of(folders.begin(), folders.end(), [](const fs::path& folder) {
        // Being able to open the listing is enough: an empty folder counts as readable.
        std::error_code error;
        fs::directory_iterator listing(folder, error);
        return !error;
    });
}

void AddressBookFolders::enumerate(const std::vector<fs::path>& folders, std::stop_token stop, const Visit& visit)
{
    // False ends the whole walk, not just this file, whether the visitor declined or a stop was
    // requested.
    const auto visitFile = [&](const fs::path& file) {
        for (const VCard& card : cards(file)) {
            if (!visit(card)) {
                return false;
            }
        }
        return !stop.stop_requested();
    };
    for (const fs::path& folder : folders) {
        for (const fs::path& entry : entries(folder)) {
            if (stop.stop_requested()) {
                return;
            }
            std::error_code error;
            if (isCardFile(entry)) {
                if (!visitFile(entry)) {
                    return;
                }
            } else if (fs::is_directory(entry, error)) {
                for (const fs::path& file : entries(entry)) {
                    if (isCardFile(file) && !visitFile(file)) {
                        return;
                    }
                }
            }
        }
    }
}

std::vector<VCard> AddressBookFolders::cards(const fs::path& file)
{
    std::error_code error;
    // Taken before the file is read: if it changes in between, the new cards are stored under the
    // old stamp, which no longer matches next time, and the file is read again.
    const fs::file_time_type modified = fs::last_write_time(file, error);
    const std::uintmax_t size = error ? 0 : fs::file_size(file, error);
    if (error || size > maxFileBytes) {
        return {};
    }
    {
        // Held for the lookup only, so a slow file does not block other callers; two of them may
        // then parse the same file, and the later result replaces the earlier.
        const std::lock_guard lock(mutex_);
        if (const auto found = cache_.find(file);
            found != cache_.end() && found->second.modified == modified && found->second.size == size) {
            return found->second.cards;
        }
    }
    const std::optional<std::string> bytes = readBounded(file, maxFileBytes);
    if (!bytes) {
        return {};
    }
    std::vector<VCard> parsed = VCardParser::parse(*bytes);
    const std::lock_guard lock(mutex_);
    cache_[file] = Cached{.modified = modified, .size = size, .cards = parsed};
    return parsed;
}

}  // namespace corvane

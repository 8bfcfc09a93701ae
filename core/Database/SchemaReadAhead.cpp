/*
 * Reads the start of an SQLite file with plain system calls and hints to the kernel which pages to
 * load next. The file header gives the page size, the first page then gives the numbers of its
 * child pages, and each child becomes one read-ahead request. A failed open, short read or
 * unexpected value ends the work without an error.
 */
#include "Database/SchemaReadAhead.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace corvane {

namespace {

std::uint32_t bigEndian(const unsigned char* bytes, int count)
{
    // The first byte is the most significant: 0x10 0x00 gives 4096. Four bytes fill the result.
    std::uint32_t value = 0;
    for (int index = 0; index < count; ++index) {
        value = (value << 8) | bytes[index];
    }
    return value;
}

// The pages the first page's interior cells and right-most pointer name, or none where it is
// not an interior table page.
std::vector<std::uint32_t> childrenOfFirstPage(const std::vector<unsigned char>& page)
{
    // The database header takes the first 100 bytes, then the page's own header.
    constexpr std::size_t header = 100;
    constexpr unsigned char interiorTable = 0x05;
    if (page.size() < header + 12 || page[header] != interiorTable) {
        return {};
    }
    const std::uint32_t cells = bigEndian(&page[header + 3], 2);
    std::vector<std::uint32_t> children{bigEndian(&page[header + 8], 4)};
    for (std::uint32_t cell = 0; cell < cells; ++cell) {
        // Two-byte cell pointers follow the 12-byte page header, so cell 3 has its pointer at 100
        // + 12 + 6 = 118.
        const std::size_t pointer = header + 12 + 2 * static_cast<std::size_t>(cell);
        if (pointer + 2 > page.size()) {
            break;
        }
        // Cell offsets count from the start of the page, not from the page header at 100. An
        // interior cell begins with its four-byte child page number.
        const std::size_t offset = bigEndian(&page[pointer], 2);
        if (offset + 4 > page.size()) {
            continue;
        }
        children.push_back(bigEndian(&page[offset], 4));
    }
    return children;
}

}  // namespace

void readSchemaAhead(const std::filesystem::path& file)
{
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return;
    }
    std::array<unsigned char, 100> header{};
    constexpr std::string_view magic("SQLite format 3\0", 16);
    if (::pread(descriptor, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size())
        && std::string_view(reinterpret_cast<const char*>(header.data()), magic.size()) == magic) {
        // Stored as 1 for 65,536.
        const std::uint32_t stored = bigEndian(&header[16], 2);
        const std::size_t pageSize = stored == 1 ? 65'536 : stored;
        std::vector<unsigned char> page(pageSize);
        if (pageSize >= 512 && ::pread(descriptor, page.data(), page.size(), 0) == static_cast<ssize_t>(pageSize)) {
            for (const std::uint32_t child : childrenOfFirstPage(page)) {
                // Page 1 has just been read, and 0 is no page. Numbers start at 1, so with
                // 4096-byte pages child 3 lies at offset 8192.
                if (child > 1) {
                    ::posix_fadvise(descriptor, static_cast<off_t>(child - 1) * static_cast<off_t>(pageSize),
                        static_cast<off_t>(pageSize), POSIX_FADV_WILLNEED);
                }
            }
        }
    }
    ::close(descriptor);
}

}  // namespace corvane

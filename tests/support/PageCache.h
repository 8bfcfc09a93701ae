#pragma once

#include <filesystem>

namespace corvane::testing {

// Asks the kernel to drop the file's cached pages, as after a reboot, having written out those
// not yet written, which cannot be dropped; a missing file is skipped.
void dropFromPageCache(const std::filesystem::path& file);

}  // namespace corvane::testing

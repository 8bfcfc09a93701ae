/*
 * Creates a uniquely named folder on construction and deletes its whole tree on destruction.
 */
#include "TemporaryDirectory.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace corvane::testing {

TemporaryDirectory::TemporaryDirectory()
{
    // mkdtemp overwrites the Xs in place, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory()
{
    // Cleanup errors are dropped because a destructor must not throw.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace corvane::testing

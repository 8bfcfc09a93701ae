#include "TestPaths.h"

namespace corvane::testing {

namespace {

std::string under(std::string_view root, std::string_view relative)
{
    std::string path(root);
    if (!relative.empty()) {
        path.append("/").append(relative);
    }
    return path;
}

}  // namespace

// The two folders come from tests/support/CMakeLists.txt, for this file alone.
std::string sourcePath(std::string_view relative)
{
    return under(CORVANE_SOURCE_ROOT, relative);
}

std::string buildPath(std::string_view relative)
{
    return under(CORVANE_BUILD_ROOT, relative);
}

}  // namespace corvane::testing

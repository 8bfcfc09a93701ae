#pragma once

#include <string>
#include <string_view>

namespace corvane::testing {

// A file or folder of the source tree, given from the tree's root ("tests/fixtures/addressbook").
std::string sourcePath(std::string_view relative);
// An output of the build, given from the build folder ("tests/app/Views/screenshots").
std::string buildPath(std::string_view relative);

}  // namespace corvane::testing

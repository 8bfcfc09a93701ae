#pragma once

#include <string_view>

namespace corvane {

// The text after the last dot of a file name's last path component: "gz" for "x.tar.gz", none
// for "README", for a name that only starts with a dot (".profile") or ends with one. Borrows
// from `filename`.
std::string_view pathExtension(std::string_view filename);

}  // namespace corvane

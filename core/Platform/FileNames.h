#pragma once

#include <string>
#include <string_view>

// Names of files that come from mail: their extension and one safe path component. Pure; any
// thread.
namespace corvane {

// The text after the last dot of a file name's last path component: "gz" for "x.tar.gz", none
// for "README", for a name that only starts with a dot (".profile") or ends with one. Borrows
// from `filename`.
std::string_view pathExtension(std::string_view filename);

// One safe path component of at most 200 UTF-8 bytes, never empty: path separators, colons,
// NUL, control and format characters and the invisible or bidi-changing ones removed, white
// space trimmed, leading dots removed ("..", ".hidden"), "attachment" for what is left empty, and
// a long name shortened on whole characters with its extension kept (cut to 20 bytes).
std::string safeFilename(std::string_view name);

}  // namespace corvane

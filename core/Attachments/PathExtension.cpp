/*
 * Narrows a view step by step without copying: "a.b/c.tar.gz/" loses its trailing slash, then its
 * directory, and the last dot of "c.tar.gz" leaves "gz".
 */
#include "Attachments/PathExtension.h"

namespace corvane {

std::string_view pathExtension(std::string_view filename)
{
    while (filename.size() > 1 && filename.back() == '/') {
        filename.remove_suffix(1);
    }
    if (const size_t slash = filename.rfind('/'); slash != std::string_view::npos) {
        filename.remove_prefix(slash + 1);
    }
    const size_t dot = filename.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return {};
    }
    return filename.substr(dot + 1);
}

}  // namespace corvane

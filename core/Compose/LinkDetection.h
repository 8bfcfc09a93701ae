#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::LinkDetection {

// A web address or mail address written in the text, and where it stands (in UTF-16 code units,
// as the editor counts).
struct Found {
    std::size_t start = 0;
    std::size_t length = 0;
    std::string url;

    friend bool operator==(const Found&, const Found&) = default;
};

// The links a writer means in plain words: "http://" and "https://" addresses, "www." host
// names (as https), "mailto:" links and bare mail addresses. Punctuation that closes a sentence
// or a bracket stays outside the link; words with anything but ASCII are left alone.
std::vector<Found> find(std::u16string_view text);

}  // namespace corvane::LinkDetection

#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace corvane {

// The five texts of one message as they are written into the search index; any may be empty.
struct SearchDocument {
    SearchDocument(std::string subject, std::string fromText, std::string toText, std::string bodyText,
        std::string attachmentNames)
        : subject(std::move(subject))
        , fromText(std::move(fromText))
        , toText(std::move(toText))
        , bodyText(std::move(bodyText))
        , attachmentNames(std::move(attachmentNames))
    {
    }

    bool operator==(const SearchDocument&) const = default;

    std::string subject;
    std::string fromText;
    std::string toText;
    std::string bodyText;
    std::string attachmentNames;
};

}  // namespace corvane

template <>
struct std::hash<corvane::SearchDocument> {
    std::size_t operator()(const corvane::SearchDocument& document) const noexcept;
};

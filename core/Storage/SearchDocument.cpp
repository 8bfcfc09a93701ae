#include "Storage/SearchDocument.h"

namespace {

std::size_t combine(std::size_t seed, const std::string& text) noexcept
{
    return seed ^ (std::hash<std::string>{}(text) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

std::size_t std::hash<corvane::SearchDocument>::operator()(const corvane::SearchDocument& document) const noexcept
{
    std::size_t seed = 0;
    for (const std::string* text :
        {&document.subject, &document.fromText, &document.toText, &document.bodyText, &document.attachmentNames}) {
        seed = combine(seed, *text);
    }
    return seed;
}

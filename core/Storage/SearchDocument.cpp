/*
 * Hashes a search document by folding its texts one after another into a single seed.
 */
#include "Storage/SearchDocument.h"

#include "Platform/Hash.h"

std::size_t std::hash<corvane::SearchDocument>::operator()(const corvane::SearchDocument& document) const noexcept
{
    std::size_t seed = 0;
    // Only members that operator== compares may go in here, or equal documents could hash
    // differently.
    for (const std::string* text :
        {&document.subject, &document.fromText, &document.toText, &document.bodyText, &document.attachmentNames}) {
        corvane::hashCombineValue(seed, *text);
    }
    return seed;
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace corvane::bench {

// Reproducible message HTML for the sanitiser benchmark: table-built newsletters (inline styles,
// style blocks with media queries, remote images, tracking pixels, redirecting links) and
// replies (nested quotes, office-program markup, signatures). The same seed gives the same text.
class HTMLCorpusGenerator {
public:
    explicit HTMLCorpusGenerator(std::uint64_t seed);

    // A message of about `bytes` bytes (never more than a few hundred over).
    std::string newsletter(std::size_t bytes);
    std::string reply(std::size_t bytes);

private:
    std::string sentence(int minimumWords, int maximumWords);
    std::string word();
    std::string host();
    std::string trackedLink();
    std::string newsletterSection();
    std::string quotedMessage(int depth);
    int between(int low, int high);

    std::mt19937_64 random_;
};

}  // namespace corvane::bench

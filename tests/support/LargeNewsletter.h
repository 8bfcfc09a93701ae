#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::testing {

// The last words of largeNewsletter(): a reader that shows them showed the whole message.
inline constexpr std::string_view largeNewsletterEnd = "Slut på nyhetsbrevet: allt visades.";

// A styled newsletter of numbered articles, a little over `bytes` long (the sanitiser takes up to
// 3,000,000 bytes; 2 MB is where setHtml stops), ending with largeNewsletterEnd.
inline std::string largeNewsletter(std::size_t bytes = 2'900'000)
{
    std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
                       ".article{border-bottom:1px solid #ddd;padding:8px}h2{color:#0b5394}</style></head><body>"
                       "<h1>Stora nyhetsbrevet</h1>";
    const std::string text = "Det här stycket upprepas för att göra brevet stort, som de största nyhetsbreven är. "
                             "Varje artikel har en rubrik, några meningar och en länk till resten av texten. ";
    for (int number = 1; html.size() < bytes - 512; ++number) {
        const std::string n = std::to_string(number);
        html += "<div class=\"article\"><h2>Artikel " + n + "</h2><p>" + text + text + text
            + "</p><p><a href=\"https://nyheter.example/artikel/" + n + "\">Läs mer</a></p></div>";
    }
    html += "<p id=\"end\">" + std::string(largeNewsletterEnd) + "</p></body></html>";
    return html;
}

}  // namespace corvane::testing

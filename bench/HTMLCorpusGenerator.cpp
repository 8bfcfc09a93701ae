/*
 * Builds message HTML from fixed markup filled with randomly drawn words, hosts, links and
 * numbers. newsletter() and reply() each write a head, append random blocks until the requested
 * size is reached, and close the document. All randomness comes from the one generator member,
 * which every draw advances, so a text depends on the seed and on all calls made before it.
 * Reordering or adding a draw changes everything generated afterwards.
 */
#include "HTMLCorpusGenerator.h"

#include <array>
#include <string_view>

namespace corvane::bench {

namespace {

// The words go into markup without escaping, so none may contain a quote, an angle bracket or an
// ampersand. The accented ones put multi-byte UTF-8 sequences into the text. Changing the list
// alters the output for a given seed.
constexpr std::array<std::string_view, 40> words{"offer", "week", "news", "team", "project", "update", "meeting",
    "design", "summer", "price", "order", "delivery", "report", "thanks", "question", "review", "plan", "budget",
    "launch", "customer", "feature", "schedule", "invoice", "garden", "coffee", "travel", "ticket", "member", "event",
    "season", "collection", "återbud", "mötet", "förslag", "größe", "café", "résumé", "naïve", "smörgås", "crème"};

constexpr std::array<std::string_view, 10> brands{"shop.example.com", "news.example.org", "mail.store.example",
    "brand.example.net", "deals.example.com", "travel.example.org", "cdn.example.com", "media.example.net",
    "static.example.org", "images.example.com"};

}  // namespace

HTMLCorpusGenerator::HTMLCorpusGenerator(std::uint64_t seed)
    : random_(seed)
{
}

// Both ends are included. The standard fixes the numbers of mt19937_64 but not how this
// distribution maps them, so another standard library may produce other text from the same seed.
int HTMLCorpusGenerator::between(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random_);
}

std::string HTMLCorpusGenerator::word()
{
    return std::string(words[static_cast<std::size_t>(between(0, static_cast<int>(words.size()) - 1))]);
}

std::string HTMLCorpusGenerator::host()
{
    return std::string(brands[static_cast<std::size_t>(between(0, static_cast<int>(brands.size()) - 1))]);
}

std::string HTMLCorpusGenerator::sentence(int minimumWords, int maximumWords)
{
    std::string text = word();
    // Only an ASCII letter is raised. A word such as "återbud" starts with a multi-byte sequence,
    // and changing its first byte alone would break the UTF-8. The index is valid because no word
    // in the list is empty.
    text[0] = static_cast<char>(text[0] >= 'a' && text[0] <= 'z' ? text[0] - 'a' + 'A' : text[0]);
    const int count = between(minimumWords, maximumWords);
    // Starts at 1 because the first word is already in the text, so sentence(3, 7) has three to
    // seven words.
    for (int index = 1; index < count; ++index) {
        text += ' ';
        text += word();
        // About one word in 31 is followed by an ampersand, written as an entity because sentences
        // land both in element text and in alt attributes.
        if (between(0, 30) == 0) {
            text += " &amp;";
        }
    }
    return text + (between(0, 5) == 0 ? "!" : ".");
}

std::string HTMLCorpusGenerator::trackedLink()
{
    // The separators are already escaped because the result is pasted straight into an href. The
    // raw 64-bit draw makes a repeated link very unlikely.
    return "https://click." + host() + "/ls/click?upn=" + std::to_string(random_()) + "-2F" + word() + "-3D"
        + std::to_string(between(1000, 99999))
        + "&amp;utm_source=newsletter&amp;utm_medium=email&amp;utm_campaign=" + word();
}

std::string HTMLCorpusGenerator::newsletterSection()
{
    // The section is one complete row, since it is inserted directly into the table that
    // newsletter() leaves open. Inside it a nested table puts the linked image on the left and the
    // heading, text and button on the right.
    std::string html = "<tr><td class=\"section\" style=\"padding:24px 32px;background-color:#ffffff;"
                       "font-family:Helvetica,Arial,sans-serif;font-size:15px;line-height:22px;color:#333333\">";
    html += "<table role=\"presentation\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\"><tr>";
    html += "<td width=\"180\" valign=\"top\" style=\"padding-right:16px\"><a href=\"" + trackedLink()
        + "\" target=\"_blank\"><img src=\"https://" + host() + "/img/" + word() + "-" + std::to_string(between(1, 999))
        + ".jpg\" width=\"180\" height=\"120\" alt=\"" + sentence(2, 4)
        + "\" style=\"display:block;border:0;outline:none;text-decoration:none;width:180px;height:auto\"></a></td>";
    html += "<td valign=\"top\"><h2 style=\"margin:0 0 8px 0;font-size:20px;line-height:26px;color:#111111\">"
        + sentence(3, 7) + "</h2><p style=\"margin:0 0 12px 0\">" + sentence(20, 45) + " " + sentence(10, 30) + "</p>";
    html += "<table role=\"presentation\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\"><tr><td align=\"center\" "
            "bgcolor=\"#2f5fd0\" style=\"border-radius:4px\"><a href=\""
        + trackedLink()
        + "\" style=\"display:inline-block;padding:10px 18px;font-weight:bold;color:#ffffff;text-decoration:none\">"
        + "Read more about " + word() + "</a></td></tr></table>";
    html += "</td></tr></table></td></tr>\n";
    return html;
}

std::string HTMLCorpusGenerator::newsletter(std::size_t bytes)
{
    // The head leaves the body, the center element and the outer table open; the footer closes
    // them. Remote resources appear here in several forms: a font and a background in the style
    // block, a background attribute and an image.
    std::string html = "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                       "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
                       "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><meta http-equiv=\"Content-Type\" "
                       "content=\"text/html; charset=UTF-8\"><meta name=\"viewport\" content=\"width=device-width\">"
                       "<title>"
        + sentence(3, 6)
        + "</title><style type=\"text/css\">body{margin:0;padding:0;background-color:#f4f4f4}"
          "table{border-collapse:collapse}img{border:0;-ms-interpolation-mode:bicubic}"
          ".section a{color:#2f5fd0}@media only screen and (max-width:600px){.section{padding:12px!important}"
          ".hide-mobile{display:none!important}}@font-face{font-family:Brand;src:url(https://"
        + host() + "/fonts/brand.woff2) format('woff2')}.hero{background-image:url('https://" + host()
        + "/img/hero.jpg')}</style></head>\n<body style=\"margin:0;padding:0\" bgcolor=\"#f4f4f4\">"
          "<div style=\"display:none;max-height:0;overflow:hidden\">"
        + sentence(8, 14)
        + "</div><center><table role=\"presentation\" width=\"600\" align=\"center\" cellpadding=\"0\" "
          "cellspacing=\"0\" border=\"0\" style=\"max-width:600px\">\n<tr><td class=\"hero\" align=\"center\" "
          "background=\"https://"
        + host() + "/img/hero.jpg\" style=\"padding:40px 20px\"><a href=\"" + trackedLink() + "\"><img src=\"https://"
        + host() + "/img/logo.png\" width=\"160\" height=\"40\" alt=\"Logo\"></a><h1 style=\"font-size:28px\">"
        + sentence(4, 8) + "</h1></td></tr>\n";
    const std::string footer
        = "<tr><td align=\"center\" style=\"padding:24px;font-size:12px;color:#888888\"><p>You receive this because "
          "you subscribed.</p><p><a href=\"https://news.example.org/unsubscribe?u=123&amp;id=456\" "
          "style=\"color:#888888\">Unsubscribe</a> | <a href=\"https://news.example.org/prefs\">Preferences</a> | "
          "<a href=\"http://203.0.113.7/view\">View online</a></p></td></tr></table></center>"
          "<img src=\"https://open.news.example.org/track/open.php?u=123&amp;id=456\" width=\"1\" height=\"1\" "
          "alt=\"\" style=\"display:block;border:0\"></body></html>\n";
    // Counting the footer in advance means the result reaches the requested size and overshoots by
    // less than one section. A request smaller than head plus footer adds no section and returns
    // just those two, longer than asked.
    while (html.size() + footer.size() < bytes) {
        html += newsletterSection();
    }
    return html + footer;
}

std::string HTMLCorpusGenerator::quotedMessage(int depth)
{
    // Days stop at 28 to suit any month, and minutes start at 10 so that they need no leading
    // zero.
    std::string html = "<div>On " + std::to_string(between(1, 28)) + " May 2026, at " + std::to_string(between(8, 18))
        + ":" + std::to_string(between(10, 59)) + ", " + word() + " &lt;" + word() + "@example.com&gt; wrote:</div>"
        + "<blockquote type=\"cite\" style=\"margin:0 0 0 .8ex;border-left:1px solid #ccc;padding-left:1ex\">";
    const int paragraphs = between(2, 6);
    for (int index = 0; index < paragraphs; ++index) {
        html += "<p class=\"MsoNormal\"><span style=\"font-size:11.0pt;font-family:&quot;Calibri&quot;,sans-serif\">"
            + sentence(8, 30) + "<o:p></o:p></span></p>\n";
    }
    // The older message is added before this blockquote closes, so quotes nest instead of
    // following each other. Depth 0 gives one level, depth 6 gives seven.
    if (depth > 0) {
        html += quotedMessage(depth - 1);
    }
    return html + "</blockquote>\n";
}

std::string HTMLCorpusGenerator::reply(std::size_t bytes)
{
    std::string html
        = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
          "<style>p.MsoNormal,li.MsoNormal,div.MsoNormal{margin:0cm;font-size:11.0pt;"
          "font-family:\"Calibri\",sans-serif}a:link{color:#0563C1;text-decoration:underline}"
          "@page WordSection1{size:612.0pt 792.0pt}div.WordSection1{page:WordSection1}</style></head>"
          "<body lang=\"EN-US\" link=\"#0563C1\" style=\"word-wrap:break-word\"><div class=\"WordSection1\">";
    html += "<p>Hi " + word() + ",</p><p>" + sentence(10, 40) + "</p><p>" + sentence(10, 40) + "</p>";
    html += "<div>--<br>" + word() + " " + word() + "<br><a href=\"mailto:someone@example.com\">someone@example.com</a>"
        + "<br><a href=\"https://www.example.com\">www.example.com</a></div>";
    const std::string end = "</div></body></html>\n";
    // Each pass adds a whole quote chain of one to seven levels and a paragraph, so the overshoot
    // can be as large as one such pass.
    while (html.size() + end.size() < bytes) {
        html += quotedMessage(between(0, 6));
        // In about one link in four the visible text is a host name that differs from the host in
        // the href; the others show neutral words.
        html += "<p>" + sentence(10, 40) + " See <a href=\"https://" + host() + "/doc/" + word() + "\">"
            + (between(0, 3) == 0 ? "www.other.example" : "the document") + "</a>.</p>";
    }
    return html + end;
}

}  // namespace corvane::bench

/*
 * Checks the conversion of an edited body into the HTML part, the plain text part and the list of
 * inline images used. Bodies are put together with a builder, paragraph by paragraph, and the
 * results are compared as whole strings, so a change in tag order, style or spacing shows up here.
 * A second test covers which link targets are let through and how the list marker the editor puts
 * in the text is taken off.
 */
#include "Compose/ComposeHTML.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// The fixed frame around a converted body; an empty body gives exactly start followed by end.
const std::string start
    = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body "
      "style=\"font-family:-apple-system,Helvetica,Arial,sans-serif;font-size:14px;line-height:1.4\">";
const std::string end = "</body></html>";
const std::string quoteStart = "<blockquote style=\"margin:0 0 0 .8ex;border-left:2px solid #ccc;padding-left:1ex\">";

RichBody::Run quoted()
{
    RichBody::Run run;
    run.quote = true;
    return run;
}

RichBody::Run signature()
{
    RichBody::Run run;
    run.signature = true;
    return run;
}

RichBody::Image image(std::string key, std::string name = "a.png")
{
    return {std::move(key), std::move(name), {}};
}

TEST(ComposeHTML, ConvertsBodies)
{
    struct Case {
        std::string name;
        RichBody body;
        std::string html;
        std::string text;
        std::vector<std::string> keys;
    };
    RichBodyBuilder reply;
    reply.append("Hej\n\n", {});
    reply.append("-- \nAnna\n", signature());
    reply.append("NN skrev:\n> x", quoted());
    RichBodyBuilder list;
    // Marks one paragraph and ends with its line feed. It is called again for the second item, and
    // "efter" is an ordinary line without the mark being switched off.
    list.setListItem(true);
    list.append("\t\u2022\tett\n", {});
    list.setListItem(true);
    list.append("\t\u2022\ttv\u00e5\n", {});
    list.append("efter", {});
    // In plain text the quoted list item gets a bullet but no "> ", unlike the quoted line above
    // it.
    RichBodyBuilder quotedList;
    quotedList.append("NN:\n", quoted());
    quotedList.setListItem(true);
    quotedList.append("\t\u2022\tpunkt", quoted());
    RichBodyBuilder both;
    // With both marks on a run, the signature block goes outside and the quote inside it.
    RichBody::Run quotedSignature = quoted();
    quotedSignature.signature = true;
    both.append("x\n", quotedSignature);
    both.append("y", {});
    // An image counts only if its key has a content id. K1 does, and is reported twice because it
    // is used twice. An unknown key and no key at all both leave an empty line in the HTML, while
    // the text still shows the name in brackets, or "[bild]" when there is none.
    RichBodyBuilder images;
    images.appendImage(image("K1"), {});
    images.appendImage(image("K1"), {});
    images.append("\n", {});
    images.appendImage(image("MISSING"), {});
    images.append("\n", {});
    images.appendImage({std::nullopt, "", {}}, {});
    RichBodyBuilder formatted;
    // Bold ends up innermost, then italic, underline and strikethrough, with the link around them.
    // A refused link takes away just the anchor: "y" keeps its formatting and "z" becomes bare
    // text.
    RichBody::Run all;
    all.bold = all.italic = all.underline = all.strikethrough = true;
    all.link = "https://example.com/a?b=1&c=2";
    formatted.append("x", all);
    RichBody::Run script = all;
    script.link = "javascript:alert(1)";
    formatted.append("y", script);
    RichBody::Run file;
    file.link = "file:///etc/passwd";
    formatted.append("z", file);
    RichBody::Run mail;
    // The scheme is matched in any case and written out as given, while the plain text shows the
    // address without it.
    mail.link = "MAILTO:anna@example.com";
    formatted.append("m", mail);
    // One link over runs of different formatting keeps its address once, after its last run.
    RichBodyBuilder links;
    RichBody::Run site;
    site.link = "https://example.se/om";
    links.append("Se ", {});
    links.append("v\u00e5r ", site);
    RichBody::Run boldSite = site;
    boldSite.bold = true;
    links.append("webbplats", boldSite);
    links.append(".\n", {});
    // When the visible text already is the target, apart from the scheme and a final slash, the
    // plain text does not repeat it in angle brackets.
    RichBody::Run bare;
    bare.link = "https://example.se/";
    links.append("example.se", bare);
    links.append(" och ", {});
    RichBody::Run own;
    own.link = "mailto:anna@example.se";
    links.append("anna@example.se", own);

    // The two parts differ on purpose in places. Empty lines at the end stay in the HTML but are
    // cut from the text, a line separator becomes a break in one and stays a character in the
    // other, and a quoted "> x" gains a level as "> > x". Each builder is emptied by take(), so it
    // can serve a single case.
    const std::vector<Case> cases{
        {"empty", {}, start + end, "", {}},
        {"one line", RichBody::fromText("abc"), start + "<div>abc</div>" + end, "abc\n", {}},
        {"final line feed", RichBody::fromText("abc\n"), start + "<div>abc</div>" + end, "abc\n", {}},
        {"empty line", RichBody::fromText("a\n\nb"), start + "<div>a</div><div><br></div><div>b</div>" + end,
            "a\n\nb\n", {}},
        {"empty lines at the end", RichBody::fromText("a\n\n\n"),
            start + "<div>a</div><div><br></div><div><br></div>" + end, "a\n", {}},
        {"escaping", RichBody::fromText("&<>\"'"), start + "<div>&amp;&lt;&gt;&quot;&#39;</div>" + end, "&<>\"'\n", {}},
        {"line separator", RichBody::fromText("a\u2028b"), start + "<div>a<br>b</div>" + end, "a\u2028b\n", {}},
        {"trailing line separator", RichBody::fromText("a\u2028"), start + "<div>a</div>" + end, "a\n", {}},
        {"reply", reply.take(),
            start + "<div>Hej</div><div><br></div><div class=\"cv-signature\"><div>-- </div><div>Anna</div></div>"
                + quoteStart + "<div>NN skrev:</div><div>&gt; x</div></blockquote>" + end,
            "Hej\n\n-- \nAnna\n> NN skrev:\n> > x\n", {}},
        {"list", list.take(), start + "<ul><li>ett</li><li>tv\u00e5</li></ul><div>efter</div>" + end,
            "\u2022 ett\n\u2022 tv\u00e5\nefter\n", {}},
        {"list in a quote", quotedList.take(),
            start + quoteStart + "<div>NN:</div><ul><li>punkt</li></ul></blockquote>" + end, "> NN:\n\u2022 punkt\n",
            {}},
        {"quoted signature", both.take(),
            start + "<div class=\"cv-signature\">" + quoteStart + "<div>x</div></blockquote></div><div>y</div>" + end,
            "> x\ny\n", {}},
        {"images", images.take(),
            start + "<div><img src=\"cid:c1@corvane&amp;\" alt=\"\" style=\"max-width:100%\">"
                + "<img src=\"cid:c1@corvane&amp;\" alt=\"\" "
                  "style=\"max-width:100%\"></div><div><br></div><div><br></div>"
                + end,
            "[a.png][a.png]\n[a.png]\n[bild]\n", {"K1", "K1"}},
        {"formatting and links", formatted.take(),
            start + "<div><a href=\"https://example.com/a?b=1&amp;c=2\"><s><u><i><b>x</b></i></u></s></a>"
                + "<s><u><i><b>y</b></i></u></s>z<a href=\"MAILTO:anna@example.com\">m</a></div>" + end,
            "x <https://example.com/a?b=1&c=2>yzm <anna@example.com>\n", {}},
        {"link targets in the text", links.take(),
            start + "<div>Se <a href=\"https://example.se/om\">v\u00e5r </a><a href=\"https://example.se/om\"><b>"
                + "webbplats</b></a>.</div><div><a href=\"https://example.se/\">example.se</a> och <a "
                  "href=\"mailto:anna@example.se\">anna@example.se</a></div>"
                + end,
            "Se v\u00e5r webbplats <https://example.se/om>.\nexample.se och anna@example.se\n", {}},
    };
    // The ampersand shows that a content id is escaped when it goes into the src attribute.
    const std::map<std::string, std::string> contentIds{{"K1", "c1@corvane&"}};
    for (const auto& c : cases) {
        const auto output = ComposeHTML::convert(c.body, contentIds);
        EXPECT_EQ(output.html, c.html) << c.name;
        EXPECT_EQ(output.text, c.text) << c.name;
        EXPECT_EQ(output.contentIds, c.keys) << c.name;
    }
}

TEST(ComposeHTML, AllowsOnlyWebAndMailLinks)
{
    // A target needs one of the permitted schemes and something after it: "//a.example" has no
    // scheme and "https:" nothing more. A blank inside refuses the whole address instead of being
    // encoded.
    const std::vector<std::pair<std::string, bool>> cases{
        {"http://a.example", true},
        {"HTTPS://a.example/x", true},
        {"mailto:a@example.com", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"data:text/html,x", false},
        {"//a.example", false},
        {"a.example", false},
        {"https://a.example/ x", false},
        {"https:", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases) {
        EXPECT_EQ(ComposeHTML::link(url).has_value(), allowed) << url;
    }
    EXPECT_EQ(ComposeHTML::link(std::nullopt), std::nullopt);
    // The marker goes together with the blank after it; the tab at the end belongs to the item's
    // text and stays.
    EXPECT_EQ(ComposeHTML::stripListMarker("\t\u2022\t x\t"), "x\t");
}

}  // namespace
}  // namespace corvane

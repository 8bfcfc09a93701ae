/*
 * Writes a rich body as compact JSON and reads it back. archive encodes run by run and gives
 * nothing for text that is not UTF-8 or a result that is too large. unarchive limits size and
 * nesting, then lets decodeBody, decodeRun and decodeImage check the values; a failed check
 * throws, and unarchive turns that into an empty result. Unknown keys are refused, so a key added
 * to the writer must also be added to the reader's onlyKeys lists.
 */
#include "Compose/RichBodyCoding.h"

#include "Coding/Base64.h"
#include "Platform/Unicode.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvane::RichBodyCoding {

namespace {

using nlohmann::json;

// Written by archive and demanded by decodeBody, so bodies already stored become unreadable if it
// changes.
constexpr std::string_view formatName = "corvane.richbody";
// Document, paragraph list, paragraph, run list, run, image: nothing nests deeper.
constexpr int maxDepth = 6;

// Derives from std::exception through std::runtime_error, so the one catch in unarchive handles it
// together with the JSON library's errors.
struct Refused : std::runtime_error {
    Refused()
        : std::runtime_error("refused rich body")
    {
    }
};

void require(bool condition)
{
    if (!condition) {
        throw Refused();
    }
}

void onlyKeys(const json& object, std::initializer_list<std::string_view> keys)
{
    // Checked first because items() also walks arrays. Missing keys are not noticed here: at()
    // throws for the required ones, and callers test for the optional ones.
    require(object.is_object());
    for (const auto& [key, value] : object.items()) {
        require(std::find(keys.begin(), keys.end(), key) != keys.end());
    }
}

std::string text(const json& value, std::size_t maxBytes)
{
    require(value.is_string());
    const auto& result = value.get_ref<const std::string&>();
    // The limit counts UTF-8 bytes, not characters, and is tested through a reference before the
    // text is copied.
    require(result.size() <= maxBytes && Unicode::isValidUtf8(result));
    return result;
}

bool flag(const json& object, const char* key)
{
    const auto found = object.find(key);
    // A missing flag means false, which matches setFlag writing only those that are true.
    if (found == object.end()) {
        return false;
    }
    require(found->is_boolean());
    return found->get<bool>();
}

void setFlag(json& object, const char* key, bool value)
{
    if (value) {
        object[key] = true;
    }
}

bool holdsBreak(std::string_view value)
{
    // The same breaks that RichBodyBuilder splits at; a line separator U+2028 is allowed inside a
    // run.
    return value.find_first_of("\r\n") != std::string_view::npos || value.find("\u2029") != std::string_view::npos;
}

json encodeRun(const RichBody::Run& run)
{
    json object{{"text", run.text}};
    setFlag(object, "bold", run.bold);
    setFlag(object, "italic", run.italic);
    setFlag(object, "underline", run.underline);
    setFlag(object, "strikethrough", run.strikethrough);
    setFlag(object, "quote", run.quote);
    setFlag(object, "signature", run.signature);
    if (run.link) {
        object["link"] = *run.link;
    }
    if (run.image) {
        // Base64 makes four characters of every three bytes, so a picture of 300 bytes takes 400
        // characters of the stored size.
        json image{{"filename", run.image->filename},
            {"data",
                Base64::encode({reinterpret_cast<const char*>(run.image->bytes.data()), run.image->bytes.size()})}};
        if (run.image->key) {
            image["key"] = *run.image->key;
        }
        object["image"] = std::move(image);
    }
    return object;
}

RichBody::Image decodeImage(const json& object)
{
    onlyKeys(object, {"key", "filename", "data"});
    RichBody::Image image;
    // The test must come before the lookup, since operator[] on a const object requires that the
    // key exists.
    if (object.contains("key")) {
        image.key = text(object["key"], maxNameBytes);
        // A picture without a key leaves the field out, so an empty key is refused and not taken
        // to mean none.
        require(!image.key->empty());
    }
    image.filename = text(object.at("filename"), maxNameBytes);
    const auto data = Base64::decode(text(object.at("data"), maxStoredBytes));
    require(data.has_value());
    const auto* first = reinterpret_cast<const std::byte*>(data->data());
    image.bytes.assign(first, first + data->size());
    return image;
}

RichBody::Run decodeRun(const json& object)
{
    onlyKeys(object, {"text", "bold", "italic", "underline", "strikethrough", "quote", "signature", "link", "image"});
    RichBody::Run run;
    run.text = text(object.at("text"), maxStoredBytes);
    // With a break inside a run, text() would give more lines than the body has paragraphs.
    require(!holdsBreak(run.text));
    run.bold = flag(object, "bold");
    run.italic = flag(object, "italic");
    run.underline = flag(object, "underline");
    run.strikethrough = flag(object, "strikethrough");
    run.quote = flag(object, "quote");
    run.signature = flag(object, "signature");
    if (object.contains("link")) {
        run.link = text(object["link"], maxStoredBytes);
    }
    if (object.contains("image")) {
        run.image = decodeImage(object["image"]);
        // Goes one way only: an image demands this text, but the character alone, without an
        // image, is accepted.
        require(run.text == RichBody::imageCharacter);
    }
    return run;
}

RichBody decodeBody(const json& document)
{
    onlyKeys(document, {"format", "version", "paragraphs"});
    require(text(document.at("format"), formatName.size()) == formatName);
    const auto& versionValue = document.at("version");
    // A floating-point number is refused even when its value would match, because get would
    // otherwise convert it.
    require(versionValue.is_number_integer() && versionValue.get<std::int64_t>() == version);
    const auto& paragraphs = document.at("paragraphs");
    require(paragraphs.is_array() && paragraphs.size() <= maxParagraphs);
    RichBody body;
    std::size_t runCount = 0;
    for (const auto& item : paragraphs) {
        onlyKeys(item, {"list", "runs"});
        RichBody::Paragraph paragraph;
        paragraph.listItem = flag(item, "list");
        const auto& runs = item.at("runs");
        require(runs.is_array() && !runs.empty());
        // Counted over the whole document and tested before the paragraph's runs are decoded:
        // paragraphs of 3 and 4 runs are tested as 3 and then 7.
        runCount += runs.size();
        require(runCount <= maxRuns);
        for (const auto& runItem : runs) {
            paragraph.runs.push_back(decodeRun(runItem));
        }
        // Only an empty paragraph's one run is without text.
        require(paragraph.runs.size() == 1
            || std::none_of(
                paragraph.runs.begin(), paragraph.runs.end(), [](const auto& run) { return run.text.empty(); }));
        body.paragraphs.push_back(std::move(paragraph));
    }
    return body;
}

}  // namespace

std::optional<Bytes> archive(const RichBody& body)
{
    json paragraphs = json::array();
    for (const auto& paragraph : body.paragraphs) {
        json runs = json::array();
        for (const auto& run : paragraph.runs) {
            runs.push_back(encodeRun(run));
        }
        json item{{"runs", std::move(runs)}};
        setFlag(item, "list", paragraph.listItem);
        paragraphs.push_back(std::move(item));
    }
    const json document{{"format", formatName}, {"version", version}, {"paragraphs", std::move(paragraphs)}};
    std::string stored;
    try {
        // The strict handler makes dump throw on invalid UTF-8 where the other handlers would
        // replace or drop bytes; -1 keeps the output on one line.
        stored = document.dump(-1, ' ', false, json::error_handler_t::strict);
    } catch (const json::exception&) {
        // Text that is not UTF-8 has no stored form.
        return std::nullopt;
    }
    // The same limit as in unarchive, so no body is stored that would later be refused for its
    // size.
    if (stored.size() > maxStoredBytes) {
        return std::nullopt;
    }
    const auto* first = reinterpret_cast<const std::byte*>(stored.data());
    return Bytes(first, first + stored.size());
}

std::optional<RichBody> unarchive(const std::optional<Bytes>& stored)
{
    if (!stored || stored->empty() || stored->size() > maxStoredBytes) {
        return std::nullopt;
    }
    const std::string_view input(reinterpret_cast<const char*>(stored->data()), stored->size());
    try {
        // Runs during parsing, so nesting that is too deep stops the work before the whole tree is
        // built. The values inside an image lie at depth 6, the deepest level allowed.
        const json::parser_callback_t limitDepth = [](int depth, json::parse_event_t, json&) {
            require(depth <= maxDepth);
            return true;
        };
        return decodeBody(json::parse(input, limitDepth));
    } catch (const std::exception&) {
        // Broken JSON, a missing required key and a refused value all end here; a body is never
        // returned in part.
        return std::nullopt;
    }
}

}  // namespace corvane::RichBodyCoding

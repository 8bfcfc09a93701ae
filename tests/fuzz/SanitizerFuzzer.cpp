// libFuzzer target: any bytes as a message's HTML. A crash, a leak or a hang is a finding, and so
// is an output that could run script or load something (checked by parsing it again).
#include "../core/Privacy/OutputSafety.h"

#include "Privacy/HTMLSanitizer.h"
#include "Privacy/PrintDocument.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvane;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The last byte chooses the permission, so both paths see every input shape.
    const bool allowRemote = size > 0 && (data[size - 1] & 1) != 0;
    try {
        const SanitizedHTML result = HTMLSanitizer::sanitize(input, allowRemote);
        const auto problems = outputSafetyProblems(result.html, allowRemote);
        if (!problems.empty()) {
            std::fprintf(stderr, "unsafe output: %s\n", problems.front().c_str());
            std::abort();
        }
        PrintDocument::InlineImages images;
        for (const std::string& id : result.contentIds) {
            images[id] = {toBytes("GIF89a"), "image/gif"};
        }
        const std::string printable = PrintDocument::html("Subject", {{"From", "a@example.com"}}, &result, "", images);
        if (printable.find("<div id=\"cv-print-header\">") == std::string::npos) {
            std::fprintf(stderr, "the print header is missing\n");
            std::abort();
        }
    } catch (const HTMLSanitizer::Failure&) {
    }
    return 0;
}

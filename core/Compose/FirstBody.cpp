/*
 * Builds the starting text of a draft as ordered runs, which text() joins into one string.
 */
#include "Compose/FirstBody.h"

#include "Platform/Unicode.h"

namespace corvane {

std::string FirstBody::signatureBlock(std::string_view signature)
{
    const std::string trimmed = Unicode::trimmed(signature);
    // The space after the dashes belongs to the separator by which mail programs recognise a
    // signature.
    return trimmed.empty() ? std::string() : "-- \n" + trimmed;
}

std::string FirstBody::quote(std::string_view header, std::string_view text)
{
    return std::string(header) + "\n\n" + Unicode::trimmed(text);
}

FirstBody FirstBody::make(std::string_view signature, const std::string* quoteHeader, std::string_view quotedText)
{
    // Signature "Ann" without a quote gives the runs "\n\n", "-- \nAnn" and "\n".
    FirstBody body;
    body.runs.push_back({"\n\n", Mark::none});
    if (std::string block = signatureBlock(signature); !block.empty()) {
        body.runs.push_back({std::move(block), Mark::signature});
        body.runs.push_back({"\n", Mark::none});
    }
    // Only a null pointer means no quote; an empty header still adds the quote run.
    if (quoteHeader) {
        body.runs.push_back({"\n", Mark::none});
        body.runs.push_back({quote(*quoteHeader, quotedText), Mark::quote});
    }
    return body;
}

std::string FirstBody::text() const
{
    std::string result;
    for (const Run& run : runs) {
        result += run.text;
    }
    return result;
}

}  // namespace corvane

// libFuzzer target: any bytes as a received message, through what reads incoming mail: the
// decoding of the whole message into text, HTML and attachments, and the decoding of its header
// fields (encoded words, address lists, parameters). A crash, a leak or a hang is a finding, and
// so is an address that holds a control character or a separator, or a file name that holds a
// path separator or a control character.
#include "MIME/MIME.h"
#include "Platform/Ascii.h"
#include "Providers/IMAP/IMAPLibraryDecoding.h"
#include "Providers/IMAP/IMAPRecordMapping.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace corvane;

void fail(const char* what, std::string_view value)
{
    std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(value.size()), value.data());
    std::abort();
}

bool holdsControlCharacter(std::string_view text)
{
    return std::ranges::any_of(text, Ascii::isControl);
}

void checkHeaders(std::string_view message)
{
    std::vector<MIME::HeaderParameter> parameters;
    for (const auto& [name, value] : IMAPLibraryDecoding::headerFields(message)) {
        const std::string field = Ascii::lowercased(name);
        MIME::decodeEncodedWords(value);
        parameters.push_back({name, value});
        if (field != "from" && field != "to" && field != "cc" && field != "bcc" && field != "reply-to") {
            continue;
        }
        for (const EmailAddress& address : MIME::parseAddressList(value)) {
            if (!MIME::isSafeAddress(address.address)) {
                fail("unsafe address", address.address);
            }
            if (address.name && holdsControlCharacter(*address.name)) {
                fail("control character in a name", *address.name);
            }
        }
    }
    // The fields stand in for a field's parameters: any names, any values.
    MIME::parameterValue(parameters, "subject");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    checkHeaders(message);
    const IMAPBody body = IMAPRecordMapping::body(
        IMAPLibraryDecoding::decodeMessage(message), [](std::string_view html) { return std::string(html.substr(0, 16)); });
    for (const GmailMapping::AttachmentInfo& attachment : body.attachments) {
        if (attachment.filename.empty() || attachment.filename.find('/') != std::string::npos
            || holdsControlCharacter(attachment.filename)) {
            fail("unsafe file name", attachment.filename);
        }
    }
    return 0;
}

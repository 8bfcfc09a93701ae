#pragma once

#include <optional>
#include <string>
#include <string_view>

// What senders write and the mail library's parser does not read, rewritten into the form it
// reads, before the structure check and the parse: a leading mbox "From " line (which would turn
// the whole message into a body) is dropped, and a multipart boundary in RFC 2231 form
// ("boundary*=…", "boundary*0=…") becomes a plain quoted one. Everything else stays byte for
// byte. Pure; any thread.
namespace corvane::MIMENormalization {

// Nothing when the message needs no rewrite, so the parser reads the caller's bytes themselves.
std::optional<std::string> normalized(std::string_view message);

}  // namespace corvane::MIMENormalization

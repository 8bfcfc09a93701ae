#pragma once

#include "Providers/IMAP/IMAPMessageRecord.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct clist_s;
struct mailimap_set;

// Reading libetpan's parsed results into our own values; the only place besides the connection
// that looks inside the library's structures. Pure; any thread.
namespace corvane::IMAPLibraryDecoding {

// One record per FETCH response (a list of mailimap_msg_att), in the order received.
std::vector<IMAPMessageRecord> records(clist_s* fetchResult);

// The content of the BODY[] item of the record with this UID, if the server sent one.
std::optional<std::string> bodySection(clist_s* fetchResult, std::uint32_t uid);

// The header block of BODY[HEADER.FIELDS (…)]: each field's name and raw value, folding kept.
std::vector<std::pair<std::string, std::string>> headerFields(std::string_view block);

// Every number in an IMAP set, ranges expanded up to `limit` numbers (a server's "1:*" cannot
// make us allocate without bound).
std::vector<std::uint32_t> setNumbers(const mailimap_set* set, std::size_t limit = 10'000'000);

// A whole message (RFC 5322 bytes) decoded into its text, HTML and attachment parts; marked
// undecodable, and left empty, when its MIME tree is too deep or too wide to parse (MIMEStructure)
// or does not parse. Throws CancellationError when `stop` is requested while it decodes.
IMAPDecodedMessage decodeMessage(std::string_view bytes, std::stop_token stop = {});

}  // namespace corvane::IMAPLibraryDecoding

#pragma once

#include "Providers/IMAP/IMAPClient.h"
#include "Providers/IMAP/IMAPMessageRecord.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Pure translations of fetched message records into the client's values. No I/O; any thread.
namespace corvane::IMAPRecordMapping {

// Folds the records of one fetch that share a sequence number, in order of first appearance: a
// later record fills what the kept one lacks, and a non-empty later flag list replaces the kept one.
std::vector<IMAPMessageRecord> merged(const std::vector<IMAPMessageRecord>& records);

// No subject, no From and no date: the server sent the record without its envelope.
bool lacksEnvelope(const IMAPMessageRecord& record);

IMAPFlags flags(const std::vector<std::string>& flags);

// The name users see for an attachment part: its own name with encoded words decoded and then
// without control characters and characters that are unsafe in file names, or, when nothing is
// left, "part_" + section (dots as underscores) + "." + the type's usual extension.
std::string suggestedFilename(const IMAPMessageRecord::Part& part);

// Nothing for a record without a UID. `now` stands in for a message with neither date.
std::optional<IMAPHeader> baseHeader(const IMAPMessageRecord& record, std::chrono::system_clock::time_point now);
// baseHeader with the List-Unsubscribe values from the fetched header fields.
std::optional<IMAPHeader> header(const IMAPMessageRecord& record, std::chrono::system_clock::time_point now);

// A header field of the record by lower-case name, unfolded and trimmed of spaces and tabs.
std::optional<std::string> field(const IMAPMessageRecord& record, std::string_view lowercaseName);

using PlainTextFromHTML = std::function<std::string(std::string_view html)>;

// A blank plain-text body is replaced by the HTML's text.
IMAPBody body(const IMAPDecodedMessage& message, const PlainTextFromHTML& plainTextFromHTML);

}  // namespace corvane::IMAPRecordMapping

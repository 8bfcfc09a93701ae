/*
 * Turns what libetpan has parsed into the program's own IMAP and MIME values, along two separate
 * paths. FETCH results are walked item by item into message records or searched for one message's
 * body section, while the raw bytes of a whole message are normalized, checked, parsed and then
 * walked into body text and attachments. Both paths number parts the same way and share the
 * helpers for parameters and file names. Strings are copied out of the library's structures, so
 * results do not depend on their lifetime. Missing values become empty optionals, empty lists or
 * the defaults of the mail standards. Only the message walk throws by design, when a stop is
 * requested.
 */
#include "Providers/IMAP/IMAPLibraryDecoding.h"
#include "Platform/Ascii.h"

#include "MIME/MIME.h"
#include "Platform/CancellationError.h"
#include "Providers/IMAP/MIMENormalization.h"
#include "Providers/IMAP/MIMEStructure.h"

#include <libetpan/libetpan.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace corvane::IMAPLibraryDecoding {

namespace {

using Record = IMAPMessageRecord;

// A clist stores untyped pointers, so the caller's T must be the type the library put in that
// list; a wrong one compiles and misreads memory. A null list counts as empty. Null cells are
// skipped without calling the visitor, so a counter kept in the visitor does not advance for them.
template <class T, class Visit>
void forEach(clist* list, Visit visit)
{
    if (!list) {
        return;
    }
    for (clistiter* cell = clist_begin(list); cell; cell = clist_next(cell)) {
        if (auto* item = static_cast<T*>(clist_content(cell))) {
            visit(*item);
        }
    }
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    // Years are counted from March, which puts the leap day at the end of the year; January and
    // February belong to the year before. 2000-03-01 is then day 0 of era 5: 5 * 146097 - 719468 =
    // 11017 days after 1970-01-01.
    year -= month <= 2 ? 1 : 0;
    // An era is 400 years, or 146097 days, after which the Gregorian calendar repeats. The
    // adjustment by 399 makes the division round down for negative years, so yearOfEra stays
    // within 0 to 399.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // (153 * m + 2) / 5 gives the days before month m counted from March: 0 for March, 31 for
    // April, 61 for May.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// Zones come as the digits of ±HHMM read as a number (+0130 is 130).
std::optional<std::chrono::system_clock::time_point> timePoint(
    int year, int month, int day, int hour, int minute, int second, int zone)
{
    // The day is checked against 31 and not against its month, so 31 April counts on to 1 May.
    // Second 60 is let through for leap seconds and lands on the next minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59
        || second < 0 || second > 60 || year < 1 || year > 9999) {
        return std::nullopt;
    }
    // Division and remainder both keep the sign, so western zones work without a case of their
    // own: -530 gives -5 * 60 - 30 = -330 minutes.
    const int zoneMinutes = (zone / 100) * 60 + zone % 100;
    // The fields are local time, so the offset is subtracted to reach UTC: 12:00 at +0130 becomes
    // 10:30. The 64-bit day count keeps the sum from overflowing an int.
    const std::int64_t seconds = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400
        + hour * 3600 + minute * 60 + second - std::int64_t{zoneMinutes} * 60;
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

// Nothing for a missing header, for text the library cannot parse and for fields timePoint finds
// out of range, so a bad date costs only the date and not the record.
std::optional<std::chrono::system_clock::time_point> envelopeDate(const char* text)
{
    if (!text) {
        return std::nullopt;
    }
    std::size_t index = 0;
    mailimf_date_time* parsed = nullptr;
    if (mailimf_date_time_parse(text, std::strlen(text), &index, &parsed) != MAILIMF_NO_ERROR || !parsed) {
        return std::nullopt;
    }
    // The parsed date belongs to the caller of the library, so it is owned from here on and freed
    // on each way out.
    const std::unique_ptr<mailimf_date_time, void (*)(mailimf_date_time*)> owned(parsed, &mailimf_date_time_free);
    return timePoint(parsed->dt_year, parsed->dt_month, parsed->dt_day, parsed->dt_hour, parsed->dt_min, parsed->dt_sec,
        parsed->dt_zone);
}

// Keeps a null (NIL from the server) apart from an empty string, which stays a present value.
std::optional<std::string> text(const char* value)
{
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// The address of an ENVELOPE mailbox, whose local part comes unquoted: quoted again where it
// needs it, so a comma or bracket in it never reads as a separator. Nothing for the placeholders
// servers put where a header had no address ("From: foo", "<>"; RFC 3501 section 7.4.2) and for
// a control character.
std::optional<std::string> storedAddress(std::string_view localPart, std::string_view host)
{
    if (localPart.empty() || host.empty() || localPart == "MISSING_MAILBOX" || host == "MISSING_DOMAIN"
        || host == ".MISSING-HOST-NAME.") {
        return std::nullopt;
    }
    std::string address;
    // One of these characters anywhere puts the whole local part in quotes: a,b at example.org
    // becomes "a,b"@example.org, while a.b stays as it is.
    if (localPart.find_first_of("()<>[]:;@\\,\" \t") == std::string_view::npos) {
        address = localPart;
    } else {
        address = "\"" + MIME::escapedQuoted(localPart) + "\"";
    }
    address += '@';
    address += host;
    // Checked on the joined address, so the host, which is added as it came, is covered as well as
    // the local part.
    if (!MIME::isSafeAddress(address)) {
        return std::nullopt;
    }
    return address;
}

// ENVELOPE groups are bracketed by a start entry (no host, the group name as mailbox) and an end
// entry (neither), RFC 3501 section 7.4.2.
std::vector<Record::AddressEntry> addressEntries(clist* list)
{
    std::vector<Record::AddressEntry> entries;
    Record::AddressEntry* group = nullptr;
    forEach<mailimap_address>(list, [&](const mailimap_address& address) {
        if (!address.ad_host_name) {
            // The mailbox name only tells a group's start from its end here; the group's name
            // itself is not stored.
            if (address.ad_mailbox_name) {
                entries.push_back(Record::AddressEntry{.kind = Record::AddressEntry::Kind::group});
                group = &entries.back();
            } else {
                group = nullptr;
            }
            return;
        }
        std::optional<std::string> joined = address.ad_mailbox_name
            ? storedAddress(address.ad_mailbox_name, address.ad_host_name)
            : std::nullopt;
        if (!joined) {
            entries.push_back(Record::AddressEntry{.kind = Record::AddressEntry::Kind::unparsable});
            return;
        }
        Record::Mailbox mailbox{.name = text(address.ad_personal_name), .address = std::move(*joined)};
        if (group) {
            group->members.push_back(std::move(mailbox));
        } else {
            entries.push_back(Record::AddressEntry{.kind = Record::AddressEntry::Kind::mailbox, .mailbox = mailbox});
        }
    });
    return entries;
}

// A header the message lacks leaves a null wrapper in the envelope; that is passed on as a null
// list and ends as an empty vector. The wrappers differ in type for each header, hence the
// separate null checks.
void readEnvelope(const mailimap_envelope& envelope, Record& record)
{
    record.subject = text(envelope.env_subject);
    record.date = envelopeDate(envelope.env_date);
    record.messageId = text(envelope.env_message_id);
    record.inReplyTo = text(envelope.env_in_reply_to);
    record.from = addressEntries(envelope.env_from ? envelope.env_from->frm_list : nullptr);
    record.replyTo = addressEntries(envelope.env_reply_to ? envelope.env_reply_to->rt_list : nullptr);
    record.to = addressEntries(envelope.env_to ? envelope.env_to->to_list : nullptr);
    record.cc = addressEntries(envelope.env_cc ? envelope.env_cc->cc_list : nullptr);
    record.bcc = addressEntries(envelope.env_bcc ? envelope.env_bcc->bcc_list : nullptr);
}

// The named parameters of a list of libetpan's parameter records (of the body structure or of a
// parsed header), those with both a name and a value.
template <class Parameter>
std::vector<MIME::HeaderParameter> namedParameters(clist* list)
{
    std::vector<MIME::HeaderParameter> result;
    forEach<Parameter>(list, [&](const Parameter& p) {
        if (p.pa_name && p.pa_value) {
            result.push_back({p.pa_name, p.pa_value});
        }
    });
    return result;
}

// For the parameters of a fetched body structure, where a null list means the server sent none.
std::vector<MIME::HeaderParameter> parameters(const mailimap_body_fld_param* list)
{
    return namedParameters<mailimap_single_body_fld_param>(list ? list->pa_list : nullptr);
}

// For the parameters of a parsed Content-Type header, which the library keeps in a bare clist with
// a record type of its own.
std::vector<MIME::HeaderParameter> parameters(clist* mimeParameters)
{
    return namedParameters<mailmime_parameter>(mimeParameters);
}

// The library sets a plain filename apart from the other parameters. It is put back under its name
// so that partFilename can search one list, whether the name came plain or in an RFC 2231 form.
// Kinds other than these two are left out.
std::vector<MIME::HeaderParameter> dispositionParameters(const mailmime_disposition* disposition)
{
    std::vector<MIME::HeaderParameter> result;
    if (!disposition) {
        return result;
    }
    forEach<mailmime_disposition_parm>(disposition->dsp_parms, [&](const mailmime_disposition_parm& p) {
        if (p.pa_type == MAILMIME_DISPOSITION_PARM_FILENAME && p.pa_data.pa_filename) {
            result.push_back({"filename", p.pa_data.pa_filename});
        } else if (p.pa_type == MAILMIME_DISPOSITION_PARM_PARAMETER && p.pa_data.pa_parameter
            && p.pa_data.pa_parameter->pa_name && p.pa_data.pa_parameter->pa_value) {
            result.push_back({p.pa_data.pa_parameter->pa_name, p.pa_data.pa_parameter->pa_value});
        }
    });
    return result;
}

// The disposition's file name, else the type's name, each in any RFC 2231 form.
std::optional<std::string> partFilename(
    const std::vector<MIME::HeaderParameter>& disposition, const std::vector<MIME::HeaderParameter>& type)
{
    // The disposition wins when both are given: filename=a.pdf with name=b.pdf yields a.pdf.
    if (auto filename = MIME::parameterValue(disposition, "filename")) {
        return filename;
    }
    return MIME::parameterValue(type, "name");
}

// Names come out in lower case, whatever the server wrote. A missing encoding means 7bit, the
// default of RFC 2045.
std::string encodingName(const mailimap_body_fld_enc* encoding)
{
    if (!encoding) {
        return "7bit";
    }
    switch (encoding->enc_type) {
    case MAILIMAP_BODY_FLD_ENC_7BIT:
        return "7bit";
    case MAILIMAP_BODY_FLD_ENC_8BIT:
        return "8bit";
    case MAILIMAP_BODY_FLD_ENC_BINARY:
        return "binary";
    case MAILIMAP_BODY_FLD_ENC_BASE64:
        return "base64";
    case MAILIMAP_BODY_FLD_ENC_QUOTED_PRINTABLE:
        return "quoted-printable";
    default:
        return encoding->enc_value ? Ascii::lowercased(encoding->enc_value) : std::string("7bit");
    }
}

// There is no case for text because the library gives text parts a body type of their own, which
// collectParts handles. Types outside the known ones keep the server's word in lower case.
std::string basicType(const mailimap_media_basic& media)
{
    switch (media.med_type) {
    case MAILIMAP_MEDIA_BASIC_APPLICATION:
        return "application";
    case MAILIMAP_MEDIA_BASIC_AUDIO:
        return "audio";
    case MAILIMAP_MEDIA_BASIC_IMAGE:
        return "image";
    case MAILIMAP_MEDIA_BASIC_MESSAGE:
        return "message";
    case MAILIMAP_MEDIA_BASIC_VIDEO:
        return "video";
    default:
        return media.med_basic_type ? Ascii::lowercased(media.med_basic_type) : std::string("application");
    }
}

// Builds IMAP section numbers: child 2 of the root is "2", and child 1 of that is "2.1".
std::string childSection(const std::string& parent, int index)
{
    return parent.empty() ? std::to_string(index) : parent + "." + std::to_string(index);
}

// Leaves in order. An attached message (message/rfc822) is one leaf, not opened.
void collectParts(const mailimap_body* body, const std::string& section, std::vector<Record::Part>& parts, int depth)
{
    // Nesting beyond this is no mail a person sent; stop rather than recurse without bound.
    if (!body || depth > 64) {
        return;
    }
    // A multipart gets no entry itself and only lends its number to its children. A mixed message
    // holding an alternative of text and HTML, then a PDF, gives the sections 1.1, 1.2 and 2.
    if (body->bd_type == MAILIMAP_BODY_MPART) {
        int index = 0;
        // The index is raised before use because IMAP counts parts from 1.
        forEach<mailimap_body>(body->bd_data.bd_body_mpart->bd_list, [&](const mailimap_body& child) {
            collectParts(&child, childSection(section, ++index), parts, depth + 1);
        });
        return;
    }
    const mailimap_body_type_1part* single = body->bd_data.bd_body_1part;
    if (!single) {
        return;
    }
    // Only a message that is not a multipart arrives here with an empty section; IMAP addresses
    // its single body as part 1.
    Record::Part part{.section = section.empty() ? std::string("1") : section};
    const mailimap_body_fields* fields = nullptr;
    switch (single->bd_type) {
    case MAILIMAP_BODY_TYPE_1PART_BASIC:
        fields = single->bd_data.bd_type_basic->bd_fields;
        part.contentType = basicType(*single->bd_data.bd_type_basic->bd_media_basic) + "/"
            + Ascii::lowercased(single->bd_data.bd_type_basic->bd_media_basic->med_subtype);
        break;
    case MAILIMAP_BODY_TYPE_1PART_MSG:
        fields = single->bd_data.bd_type_msg->bd_fields;
        part.contentType = "message/rfc822";
        break;
    case MAILIMAP_BODY_TYPE_1PART_TEXT:
        fields = single->bd_data.bd_type_text->bd_fields;
        part.contentType = "text/" + Ascii::lowercased(single->bd_data.bd_type_text->bd_media_text);
        break;
    default:
        return;
    }
    std::vector<MIME::HeaderParameter> typeParameters;
    if (fields) {
        part.transferEncoding = encodingName(fields->bd_encoding);
        part.contentId = text(fields->bd_id);
        // This is the size in the transfer encoding, as IMAP reports it, so a base64 part counts
        // about a third more than its decoded data.
        part.size = fields->bd_size;
        typeParameters = parameters(fields->bd_parameter);
    }
    std::vector<MIME::HeaderParameter> attributes;
    // The disposition is extension data, which servers send with BODYSTRUCTURE but not with plain
    // BODY. Without it the file name can still come from the type's name parameter.
    if (single->bd_ext_1part && single->bd_ext_1part->bd_disposition) {
        const mailimap_body_fld_dsp* disposition = single->bd_ext_1part->bd_disposition;
        part.disposition = text(disposition->dsp_type);
        attributes = parameters(disposition->dsp_attributes);
    }
    part.filename = partFilename(attributes, typeParameters);
    parts.push_back(std::move(part));
}

std::vector<std::string> flagNames(const mailimap_msg_att_dynamic& dynamic)
{
    std::vector<std::string> names;
    forEach<mailimap_flag_fetch>(dynamic.att_list, [&](const mailimap_flag_fetch& fetched) {
        // The library reports \Recent by the kind of the entry and not through fl_flag, so it has
        // to be handled before the null check below.
        if (fetched.fl_type == MAILIMAP_FLAG_FETCH_RECENT) {
            names.emplace_back("\\Recent");
            return;
        }
        if (!fetched.fl_flag) {
            return;
        }
        switch (fetched.fl_flag->fl_type) {
        case MAILIMAP_FLAG_ANSWERED:
            names.emplace_back("\\Answered");
            break;
        case MAILIMAP_FLAG_FLAGGED:
            names.emplace_back("\\Flagged");
            break;
        case MAILIMAP_FLAG_DELETED:
            names.emplace_back("\\Deleted");
            break;
        case MAILIMAP_FLAG_SEEN:
            names.emplace_back("\\Seen");
            break;
        case MAILIMAP_FLAG_DRAFT:
            names.emplace_back("\\Draft");
            break;
        case MAILIMAP_FLAG_KEYWORD:
            // Keywords are free words without a backslash and are kept exactly as the server
            // spelled them.
            if (fetched.fl_flag->fl_data.fl_keyword) {
                names.emplace_back(fetched.fl_flag->fl_data.fl_keyword);
            }
            break;
        case MAILIMAP_FLAG_EXTENSION:
            if (fetched.fl_flag->fl_data.fl_extension) {
                // The library strips the backslash of a system flag it does not know; it is added
                // again so the name reads as it did on the wire and cannot be taken for a keyword.
                names.emplace_back(std::string("\\") + fetched.fl_flag->fl_data.fl_extension);
            }
            break;
        default:
            break;
        }
    });
    return names;
}

// Stores one FETCH item in the record. Each kind fills fields of its own, so the items may come in
// any order.
void readStatic(const mailimap_msg_att_static& item, Record& record)
{
    switch (item.att_type) {
    case MAILIMAP_MSG_ATT_ENVELOPE:
        if (item.att_data.att_env) {
            readEnvelope(*item.att_data.att_env, record);
        }
        break;
    case MAILIMAP_MSG_ATT_INTERNALDATE:
        if (const mailimap_date_time* date = item.att_data.att_internal_date) {
            record.internalDate = timePoint(
                date->dt_year, date->dt_month, date->dt_day, date->dt_hour, date->dt_min, date->dt_sec, date->dt_zone);
        }
        break;
    case MAILIMAP_MSG_ATT_RFC822_SIZE:
        record.size = item.att_data.att_rfc822_size;
        break;
    case MAILIMAP_MSG_ATT_BODYSTRUCTURE:
    case MAILIMAP_MSG_ATT_BODY:
        // The first structure that yields parts is kept; a second one in the same response would
        // otherwise append every part again.
        if (record.parts.empty()) {
            const mailimap_body* body = item.att_type == MAILIMAP_MSG_ATT_BODYSTRUCTURE
                ? item.att_data.att_bodystructure
                : item.att_data.att_body;
            collectParts(body, "", record.parts, 0);
        }
        break;
    case MAILIMAP_MSG_ATT_BODY_SECTION:
        if (const mailimap_msg_att_body_section* section = item.att_data.att_body_section;
            section && section->sec_body_part) {
            // Whatever section was fetched is read as a header block, so a fetch meant for
            // records() should ask for header sections only. With several sections the last one's
            // fields remain. The explicit length is used because a literal may hold null bytes.
            record.headerFields = headerFields(std::string_view(section->sec_body_part, section->sec_length));
        }
        break;
    case MAILIMAP_MSG_ATT_UID:
        record.uid = item.att_data.att_uid;
        break;
    default:
        break;
    }
}

// Gives the type as lower-case "type/subtype", the form MessageWalk::leaf compares against. A part
// without a Content-Type is text/plain, the default of RFC 2045.
std::string contentType(const mailmime_content* content)
{
    if (!content || !content->ct_type) {
        return "text/plain";
    }
    std::string type;
    const mailmime_type* kind = content->ct_type;
    // When neither branch matches, the type stays empty and the check at the end turns it into
    // text/plain.
    if (kind->tp_type == MAILMIME_TYPE_DISCRETE_TYPE && kind->tp_data.tp_discrete_type) {
        switch (kind->tp_data.tp_discrete_type->dt_type) {
        case MAILMIME_DISCRETE_TYPE_TEXT:
            type = "text";
            break;
        case MAILMIME_DISCRETE_TYPE_IMAGE:
            type = "image";
            break;
        case MAILMIME_DISCRETE_TYPE_AUDIO:
            type = "audio";
            break;
        case MAILMIME_DISCRETE_TYPE_VIDEO:
            type = "video";
            break;
        case MAILMIME_DISCRETE_TYPE_APPLICATION:
            type = "application";
            break;
        default:
            type = kind->tp_data.tp_discrete_type->dt_extension
                ? Ascii::lowercased(kind->tp_data.tp_discrete_type->dt_extension)
                : std::string("application");
        }
    } else if (kind->tp_type == MAILMIME_TYPE_COMPOSITE_TYPE && kind->tp_data.tp_composite_type) {
        switch (kind->tp_data.tp_composite_type->ct_type) {
        case MAILMIME_COMPOSITE_TYPE_MESSAGE:
            type = "message";
            break;
        case MAILMIME_COMPOSITE_TYPE_MULTIPART:
            type = "multipart";
            break;
        default:
            type = kind->tp_data.tp_composite_type->ct_token
                ? Ascii::lowercased(kind->tp_data.tp_composite_type->ct_token)
                : std::string("multipart");
        }
    }
    // RFC 2045 section 5.2: a type that cannot be read is text/plain. The parser reads "text"
    // without a subtype as the subtype "unknown".
    const std::string subtype = content->ct_subtype ? Ascii::lowercased(content->ct_subtype) : std::string();
    if (type.empty() || (type == "text" && (subtype.empty() || subtype == "unknown"))) {
        return "text/plain";
    }
    return type + "/" + subtype;
}

// The content of a single part with its transfer encoding undone.
std::string decodedContent(const mailmime_data* data)
{
    if (!data || data->dt_type != MAILMIME_DATA_TEXT || !data->dt_data.dt_text.dt_data) {
        return {};
    }
    const char* raw = data->dt_data.dt_text.dt_data;
    const std::size_t length = data->dt_data.dt_text.dt_length;
    // Without this flag the data is already decoded; decoding it again would damage it.
    if (!data->dt_encoded) {
        return std::string(raw, length);
    }
    // The library's quoted-printable decoder reads two bytes past a final "=" and one character
    // (and takes them as data), so that encoding is ours.
    if (data->dt_encoding == MAILMIME_MECHANISM_QUOTED_PRINTABLE) {
        return MIME::decodeQuotedPrintable(std::string_view(raw, length), false);
    }
    std::size_t index = 0;
    char* decoded = nullptr;
    std::size_t decodedLength = 0;
    if (mailmime_part_parse(raw, length, &index, data->dt_encoding, &decoded, &decodedLength) != MAILIMF_NO_ERROR
        || !decoded) {
        // Content that cannot be decoded is handed over as it stands, so the reader gets the raw
        // data rather than an empty part.
        return std::string(raw, length);
    }
    // The decoded buffer belongs to the library's string pool, so it is copied and then given back
    // with mmap_string_unref; free() would be wrong for it.
    std::string result(decoded, decodedLength);
    mmap_string_unref(decoded);
    return result;
}

// Walks a parsed message depth first and collects text, HTML and attachments in `message`. It
// holds references only, so it must not outlive the call to decodeMessage that creates it.
struct MessageWalk {
    IMAPDecodedMessage& message;
    const std::stop_token& stop;

    void leaf(const mailmime& part, const std::string& section)
    {
        // The fields point into the part's own tree and own nothing, so they are not freed here
        // and are valid only as long as the tree.
        mailmime_single_fields fields{};
        mailmime_single_fields_init(&fields, part.mm_mime_fields, part.mm_content_type);
        Record::Part description{
            .section = section.empty() ? std::string("1") : section, .contentType = contentType(part.mm_content_type)};
        if (fields.fld_disposition && fields.fld_disposition->dsp_type) {
            switch (fields.fld_disposition->dsp_type->dsp_type) {
            case MAILMIME_DISPOSITION_TYPE_INLINE:
                description.disposition = "inline";
                break;
            case MAILMIME_DISPOSITION_TYPE_ATTACHMENT:
                description.disposition = "attachment";
                break;
            default:
                if (fields.fld_disposition->dsp_type->dsp_extension) {
                    description.disposition = Ascii::lowercased(fields.fld_disposition->dsp_type->dsp_extension);
                }
            }
        }
        // Uses the same rule as collectParts, so a part has the same file name choice whether it
        // comes from the fetched structure or from the message itself.
        description.filename = partFilename(dispositionParameters(fields.fld_disposition),
            parameters(part.mm_content_type ? part.mm_content_type->ct_parameters : nullptr));
        description.contentId = text(fields.fld_id);

        const bool isText = description.contentType == "text/plain" || description.contentType == "text/html";
        // A named text part is the body while none has been found: senders name the only text
        // ("name=" without a disposition, or an inline file, RFC 2183 section 2.1). After a body
        // it is a file of its own.
        const bool isBody = isText && description.disposition != "attachment"
            && (!description.filename || (!message.text && !message.html));
        // With an unnamed text/plain part followed by a text/plain part named notes.txt, the first
        // becomes the text and the second an attachment. If notes.txt came first, it would be the
        // text. A part without any disposition passes the attachment test, since an empty optional
        // differs from every string.
        if (isBody) {
            const std::string content = MIME::string(decodedContent(part.mm_data.mm_single),
                fields.fld_content_charset ? std::optional<std::string_view>(fields.fld_content_charset)
                                           : std::nullopt);
            // Plain text and HTML are gathered separately, so both versions of an alternative
            // survive. Further parts of the same type are added after a line break: "a" and "b"
            // become "a\nb".
            auto& target = description.contentType == "text/plain" ? message.text : message.html;
            target = target ? *target + "\n" + content : content;
            return;
        }
        // An attached message keeps its bytes as they stand, headers included.
        const std::string content
            = decodedContent(part.mm_type == MAILMIME_SINGLE ? part.mm_data.mm_single : part.mm_body);
        message.attachments.push_back(
            IMAPDecodedMessage::Attachment{.part = std::move(description), .data = toBytes(content)});
    }

    // Takes a node of the tree to its children or to leaf(). Sections are counted as in
    // collectParts, so the part numbers of a decoded message correspond to those of its fetched
    // structure.
    void walk(const mailmime& part, const std::string& section, int depth)
    {
        // Bounds the recursion as collectParts does; whatever lies deeper is left out of the
        // result without an error.
        if (depth > 64) {
            return;
        }
        // Looked at once per node, so a stop takes effect between parts and not while one is being
        // decoded. The exception drops what was collected so far, and decodeMessage's owner frees
        // the tree.
        if (stop.stop_requested()) {
            throw CancellationError();
        }
        if (part.mm_type == MAILMIME_MULTIPLE) {
            int index = 0;
            forEach<mailmime>(part.mm_data.mm_multipart.mm_mp_list,
                [&](const mailmime& child) { walk(child, childSection(section, ++index), depth + 1); });
            return;
        }
        // The library wraps the whole message in a message node. Only that outermost one is
        // opened, and it adds no section number; a message further down goes to leaf() and becomes
        // an attachment.
        if (part.mm_type == MAILMIME_MESSAGE && depth == 0) {
            if (part.mm_data.mm_message.mm_msg_mime) {
                walk(*part.mm_data.mm_message.mm_msg_mime, section, depth + 1);
            }
            return;
        }
        leaf(part, section);
    }
};

}  // namespace

// One record for each FETCH response, in the order received, even if it carries few attributes.
// The list is only read and stays the caller's to free.
std::vector<IMAPMessageRecord> records(clist_s* fetchResult)
{
    std::vector<Record> result;
    forEach<mailimap_msg_att>(fetchResult, [&](const mailimap_msg_att& attributes) {
        Record record;
        record.sequenceNumber = attributes.att_number;
        forEach<mailimap_msg_att_item>(attributes.att_list, [&](const mailimap_msg_att_item& item) {
            if (item.att_type == MAILIMAP_MSG_ATT_ITEM_DYNAMIC && item.att_data.att_dyn) {
                // Flags are replaced and not merged: a FETCH response carries the complete set of
                // a message's flags.
                record.flags = flagNames(*item.att_data.att_dyn);
            } else if (item.att_type == MAILIMAP_MSG_ATT_ITEM_STATIC && item.att_data.att_static) {
                readStatic(*item.att_data.att_static, record);
            }
        });
        result.push_back(std::move(record));
    });
    return result;
}

// The content of the section fetched for `uid`, or nothing if no response has both that UID and a
// section with data.
std::optional<std::string> bodySection(clist_s* fetchResult, std::uint32_t uid)
{
    std::optional<std::string> content;
    forEach<mailimap_msg_att>(fetchResult, [&](const mailimap_msg_att& attributes) {
        // The UID may come before or after the section within a response, so both are gathered
        // first and compared once the response has been read.
        std::optional<std::uint32_t> recordUID;
        std::optional<std::string> section;
        forEach<mailimap_msg_att_item>(attributes.att_list, [&](const mailimap_msg_att_item& item) {
            if (item.att_type != MAILIMAP_MSG_ATT_ITEM_STATIC || !item.att_data.att_static) {
                return;
            }
            const mailimap_msg_att_static& value = *item.att_data.att_static;
            if (value.att_type == MAILIMAP_MSG_ATT_UID) {
                recordUID = value.att_data.att_uid;
            } else if (value.att_type == MAILIMAP_MSG_ATT_BODY_SECTION && value.att_data.att_body_section
                && value.att_data.att_body_section->sec_body_part) {
                section = std::string(
                    value.att_data.att_body_section->sec_body_part, value.att_data.att_body_section->sec_length);
            }
        });
        // Servers may send unsolicited FETCH responses for other messages; only ours counts.
        if (!content && section && recordUID == uid) {
            content = std::move(section);
        }
    });
    return content;
}

// Splits a raw header block into name and value pairs, in order and with repeated fields kept.
// From "Subject: a\r\n b\r\n" comes the name "Subject" with the value " a\r\n b": the space after
// the colon and the fold both stay.
std::vector<std::pair<std::string, std::string>> headerFields(std::string_view block)
{
    std::vector<std::pair<std::string, std::string>> fields;
    std::size_t position = 0;
    while (position < block.size()) {
        std::size_t end = block.find('\n', position);
        // The last line may lack its line break; it then runs to the end of the block.
        end = end == std::string_view::npos ? block.size() : end + 1;
        const std::string_view line = block.substr(position, end - position);
        position = end;
        // An empty line ends the header, so anything after it is never taken for a field.
        if (line == "\r\n" || line == "\n") {
            break;
        }
        if ((line.front() == ' ' || line.front() == '\t') && !fields.empty()) {
            // A continuation keeps its line break, which the reader removes when it unfolds.
            fields.back().second += "\r\n";
            fields.back().second += line.substr(0, line.find_last_not_of("\r\n") + 1);
            continue;
        }
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        std::string_view value = line.substr(colon + 1);
        // For a value of nothing but line breaks the search returns npos, and npos + 1 wraps to 0,
        // which gives an empty value.
        value = value.substr(0, value.find_last_not_of("\r\n") + 1);
        fields.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    return fields;
}

// Expands a set into single numbers. The limit covers the whole set, since a short range such as
// 1:4294967295 would otherwise fill memory.
std::vector<std::uint32_t> setNumbers(const mailimap_set* set, std::size_t limit)
{
    std::vector<std::uint32_t> numbers;
    if (!set) {
        return numbers;
    }
    forEach<mailimap_set_item>(set->set_list, [&](const mailimap_set_item& item) {
        // A range may be written in either direction; 7:5 is the same as 5:7 and, with a limit of
        // 2, gives 5 and 6.
        const std::uint32_t first = std::min(item.set_first, item.set_last);
        const std::uint32_t last = std::max(item.set_first, item.set_last);
        // The counter has 64 bits because a 32-bit one would wrap to 0 after 4294967295 and never
        // pass `last`.
        for (std::uint64_t value = first; value <= last && numbers.size() < limit; ++value) {
            numbers.push_back(static_cast<std::uint32_t>(value));
        }
    });
    return numbers;
}

// Decodes a complete message. One that fails the structure check or the parser comes back with
// only `undecodable` set and no content.
IMAPDecodedMessage decodeMessage(std::string_view bytes, std::stop_token stop)
{
    IMAPDecodedMessage message;
    const std::optional<std::string> normalized = MIMENormalization::normalized(bytes);
    if (normalized) {
        // From here on `bytes` views the string in `normalized`. The parsed tree points into these
        // bytes instead of copying them, so `normalized` has to stay alive until the walk is done.
        bytes = *normalized;
    }
    // The library's parser can neither be stopped nor kept from its cost once it runs.
    if (MIMEStructure::check(bytes, {}, stop) != MIMEStructure::Verdict::acceptable) {
        message.undecodable = true;
        return message;
    }
    std::size_t index = 0;
    mailmime* parsed = nullptr;
    if (mailmime_parse(bytes.data(), bytes.size(), &index, &parsed) != MAILIMF_NO_ERROR || !parsed) {
        message.undecodable = true;
        return message;
    }
    // Declared after `normalized`, so the tree is freed before the bytes it points into, also when
    // the walk throws.
    const std::unique_ptr<mailmime, void (*)(mailmime*)> owned(parsed, &mailmime_free);
    // The empty section and depth 0 mark the root, which lets walk() open the outer message node.
    MessageWalk{message, stop}.walk(*parsed, "", 0);
    return message;
}

}  // namespace corvane::IMAPLibraryDecoding

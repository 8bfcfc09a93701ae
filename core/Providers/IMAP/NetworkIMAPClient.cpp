/*
 * Runs IMAP operations for one account over libetpan and turns the library's C structures into the
 * client's own folder, header, flag and body types. After connect has logged in, enabled the
 * resync extensions and published the connection, the mailbox operations pass through
 * withConnection, which serialises them on operationMutex_ and classifies errors. stateMutex_ is
 * held only briefly to guard the connection, capabilities, credentials and idle sessions; where
 * both mutexes are needed, operationMutex_ is taken first. IDLE runs on a separate login, and its
 * session is remembered so that disconnect can stop and join it. Message operations refer to the
 * folder currently selected, so select or selectResync has to come before them.
 */
#include "Providers/IMAP/NetworkIMAPClient.h"

#include "MIME/HTMLText.h"

#include "Platform/Ascii.h"
#include "Platform/CancellationError.h"
#include "Providers/IMAP/IMAPConnection.h"
#include "Providers/IMAP/IMAPLibraryDecoding.h"
#include "Providers/IMAP/IMAPMapping.h"
#include "Providers/MailServerError.h"

#include <libetpan/libetpan.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>

namespace corvane {

namespace {

// Owners for the library's allocations; each takes the pointer before anything can fail.
struct SetDeleter {
    // Like the deleters below, this is never called for a null pointer, because unique_ptr skips
    // its deleter then. An out-parameter the library left null can therefore be wrapped without a
    // check.
    void operator()(mailimap_set* set) const { mailimap_set_free(set); }
};
struct FetchTypeDeleter {
    void operator()(mailimap_fetch_type* type) const { mailimap_fetch_type_free(type); }
};
// Fetch and search results are both clists but hold different contents, so each needs its own free
// function and its own owner type. Swapping them would free the cells' contents as the wrong type.
struct FetchListDeleter {
    void operator()(clist* list) const { mailimap_fetch_list_free(list); }
};
struct SearchResultDeleter {
    void operator()(clist* list) const { mailimap_search_result_free(list); }
};
using SetPointer = std::unique_ptr<mailimap_set, SetDeleter>;
using FetchTypePointer = std::unique_ptr<mailimap_fetch_type, FetchTypeDeleter>;
using FetchListPointer = std::unique_ptr<clist, FetchListDeleter>;
using SearchResultPointer = std::unique_ptr<clist, SearchResultDeleter>;

// Turns the library's null pointers and error codes into bad_alloc. Callers must already have put
// earlier allocations into an owner, since this throws past them.
void require(bool allocated)
{
    if (!allocated) {
        throw std::bad_alloc();
    }
}

// Consecutive UIDs become ranges, so a batch stays a short command.
SetPointer uidSet(std::vector<std::uint32_t> uids)
{
    // Sorting puts neighbours side by side and removing duplicates keeps a repeated UID from
    // splitting a range. For example 7, 3, 4, 4, 5 becomes 3, 4, 5, 7 and is sent as 3:5,7.
    std::sort(uids.begin(), uids.end());
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
    SetPointer set(mailimap_set_new_empty());
    require(set != nullptr);
    // Each round starts at the first UID not yet covered and emits one interval; a lone UID
    // becomes an interval with equal ends. An empty input skips the loop and gives an empty set,
    // which is why the callers that take a list return early on an empty one.
    for (std::size_t i = 0; i < uids.size();) {
        std::size_t j = i;
        // For the largest 32-bit UID the addition wraps to 0, which cannot match a later element
        // of an ascending list, so the range ends there.
        while (j + 1 < uids.size() && uids[j + 1] == uids[j] + 1) {
            ++j;
        }
        require(mailimap_set_add_interval(set.get(), uids[i], uids[j]) == MAILIMAP_NO_ERROR);
        i = j + 1;
    }
    return set;
}

// Takes ownership of the attribute in every case: the type owns it after a successful add, and it
// is freed here when the add fails. Callers can therefore pass a freshly made attribute directly,
// and a failed allocation arrives here as null.
void addAttribute(mailimap_fetch_type* type, mailimap_fetch_att* attribute)
{
    require(attribute != nullptr);
    if (mailimap_fetch_type_new_fetch_att_list_add(type, attribute) != MAILIMAP_NO_ERROR) {
        mailimap_fetch_att_free(attribute);
        throw std::bad_alloc();
    }
}

// Builds the one attribute list used both for the batch fetch and for the single-message retry in
// fetchHeaders, so a record from the retry can replace the original one in full.
FetchTypePointer headerFetchType()
{
    FetchTypePointer type(mailimap_fetch_type_new_fetch_att_list_empty());
    require(type != nullptr);
    // The UID is asked for explicitly because results are matched to messages by UID, not by their
    // position in the answer.
    addAttribute(type.get(), mailimap_fetch_att_new_uid());
    addAttribute(type.get(), mailimap_fetch_att_new_envelope());
    addAttribute(type.get(), mailimap_fetch_att_new_internaldate());
    addAttribute(type.get(), mailimap_fetch_att_new_flags());
    addAttribute(type.get(), mailimap_fetch_att_new_rfc822_size());
    addAttribute(type.get(), mailimap_fetch_att_new_bodystructure());
    // ENVELOPE carries neither References nor the unsubscribe headers, so these three are
    // requested by name as an extra header section. The names are duplicated because the list ends
    // up owning them and frees them with the type.
    clist* names = clist_new();
    require(names != nullptr);
    for (const char* name : {"References", "List-Unsubscribe", "List-Unsubscribe-Post"}) {
        clist_append(names, strdup(name));
    }
    mailimap_header_list* headerList = mailimap_header_list_new(names);
    mailimap_section* section = mailimap_section_new_header_fields(headerList);
    // Peek, so fetching headers never sets \Seen.
    addAttribute(type.get(), mailimap_fetch_att_new_body_peek_section(section));
    return type;
}

// Asks for just the UID and the flags, which keeps a flag refresh over many messages small.
FetchTypePointer flagsFetchType()
{
    FetchTypePointer type(mailimap_fetch_type_new_fetch_att_list_empty());
    require(type != nullptr);
    addAttribute(type.get(), mailimap_fetch_att_new_uid());
    addAttribute(type.get(), mailimap_fetch_att_new_flags());
    return type;
}

// Returns a list the caller owns and must either free or hand to storeFlags, which consumes it.
// With all arguments false the list is empty, so callers check first that at least one flag is
// wanted.
mailimap_flag_list* flagList(bool seen, bool flagged, bool answered, bool draft, bool deleted)
{
    mailimap_flag_list* list = mailimap_flag_list_new_empty();
    require(list != nullptr);
    // Covers both a flag that could not be made and one that could not be added. The list is a raw
    // pointer here, so it has to be freed before the throw.
    const auto add = [list](mailimap_flag* flag) {
        if (!flag || mailimap_flag_list_add(list, flag) != MAILIMAP_NO_ERROR) {
            mailimap_flag_list_free(list);
            throw std::bad_alloc();
        }
    };
    if (seen) {
        add(mailimap_flag_new_seen());
    }
    if (flagged) {
        add(mailimap_flag_new_flagged());
    }
    if (answered) {
        add(mailimap_flag_new_answered());
    }
    if (draft) {
        add(mailimap_flag_new_draft());
    }
    if (deleted) {
        add(mailimap_flag_new_deleted());
    }
    return list;
}

// UID STORE with +FLAGS or -FLAGS; the store attribute takes the flag list.
int storeFlags(mailimap* session, mailimap_set* set, bool add, mailimap_flag_list* flags)
{
    // The flag list belongs to the attribute from here on, and freeing the attribute frees it too.
    // Only when no attribute could be made is the list still separate and freed by itself. Either
    // way the caller's pointer is dead after this call, so every call needs a new list.
    mailimap_store_att_flags* attribute
        = add ? mailimap_store_att_flags_new_add_flags(flags) : mailimap_store_att_flags_new_remove_flags(flags);
    if (!attribute) {
        mailimap_flag_list_free(flags);
        return MAILIMAP_ERROR_MEMORY;
    }
    const int result = mailimap_uid_store(session, set, attribute);
    mailimap_store_att_flags_free(attribute);
    return result;
}

// Copies the numbers out of the library's list, which the caller can then free. A null list, as
// left by a search without a result, gives an empty vector.
std::vector<std::uint32_t> ascending(clist* numbers)
{
    std::vector<std::uint32_t> result;
    if (numbers) {
        for (clistiter* cell = clist_begin(numbers); cell; cell = clist_next(cell)) {
            result.push_back(*static_cast<std::uint32_t*>(clist_content(cell)));
        }
    }
    std::sort(result.begin(), result.end());
    return result;
}

// UID SEARCH with the key that makeKey builds for each try (the search frees it); the matching
// UIDs in ascending order.
template <class MakeKey>
std::vector<std::uint32_t> searchUIDs(IMAPConnection& connection, MakeKey makeKey)
{
    std::vector<std::uint32_t> uids;
    connection.run([&](mailimap* session) {
        // The key is built inside the lambda because it is freed after every search; one made
        // outside could not be used a second time.
        mailimap_search_key* key = makeKey();
        if (!key) {
            return static_cast<int>(MAILIMAP_ERROR_MEMORY);
        }
        clist* result = nullptr;
        const int code = mailimap_uid_search(session, nullptr, key, &result);
        mailimap_search_key_free(key);
        // The owner is set up before the copy, so the list is freed even if growing the vector
        // throws. Assigning to uids, rather than appending, means a repeated run replaces the
        // earlier numbers.
        const SearchResultPointer owned(result);
        uids = ascending(result);
        return code;
    });
    return uids;
}

// Calls visit with the data of each of the last command's extension responses of that
// extension and type.
template <class Data, class Visit>
void forEachExtensionResponse(const mailimap* session, mailimap_extension_api* extension, int type, Visit visit)
{
    // Without response data there is nothing to visit, and the callers' results stay empty.
    if (!session->imap_response_info || !session->imap_response_info->rsp_extension_list) {
        return;
    }
    clist* list = session->imap_response_info->rsp_extension_list;
    for (clistiter* cell = clist_begin(list); cell; cell = clist_next(cell)) {
        const auto* data = static_cast<mailimap_extension_data*>(clist_content(cell));
        // Type numbers are meaningful only within their own extension, so both are compared before
        // the untyped data is cast. The caller must name the Data that belongs to that pair,
        // because the cast itself checks nothing.
        if (data && data->ext_extension == extension && data->ext_type == type && data->ext_data) {
            visit(*static_cast<const Data*>(data->ext_data));
        }
    }
}

// HIGHESTMODSEQ from the response codes of the last command, when the server sent one.
std::optional<std::uint64_t> highestModSeq(const mailimap* session)
{
    // Stays empty when the server sent no such code, which is different from a value of 0. If the
    // code came more than once, the last one counts.
    std::optional<std::uint64_t> value;
    forEachExtensionResponse<mailimap_condstore_resptextcode>(session, &mailimap_extension_condstore,
        MAILIMAP_CONDSTORE_TYPE_RESP_TEXT_CODE, [&](const mailimap_condstore_resptextcode& code) {
            if (code.cs_type == MAILIMAP_CONDSTORE_RESPTEXTCODE_HIGHESTMODSEQ) {
                value = code.cs_data.cs_modseq_value;
            }
        });
    return value;
}

// The union of every VANISHED response of the last command.
std::set<std::uint32_t> vanishedUIDs(const mailimap* session)
{
    // A set, because the same UID may be named by more than one VANISHED response.
    std::set<std::uint32_t> uids;
    forEachExtensionResponse<mailimap_qresync_vanished>(session, &mailimap_extension_qresync,
        MAILIMAP_QRESYNC_TYPE_VANISHED, [&](const mailimap_qresync_vanished& vanished) {
            for (std::uint32_t uid : IMAPLibraryDecoding::setNumbers(vanished.qr_known_uids)) {
                uids.insert(uid);
            }
        });
    return uids;
}

// A mailbox name as an IMAP quoted string. Server paths are 7-bit (modified UTF-7); anything that
// could end the command line or needs a literal is refused rather than sent.
std::string quoted(const std::string& name)
{
    std::string result = "\"";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0 || byte == '\r' || byte == '\n' || byte >= 0x80) {
            throw MailServerError::other("unsupported folder name");
        }
        // A quote or backslash inside the name gets a backslash in front, so it does not end the
        // string early. The name a"b becomes "a\"b", and an empty name becomes a pair of quotes.
        if (c == '"' || c == '\\') {
            result += '\\';
        }
        result += c;
    }
    return result + "\"";
}

// Must be called right after the SELECT, inside the same run, because the HIGHESTMODSEQ is read
// from the response data of the last command. Without selection info the other fields keep their
// defaults.
IMAPSelection selection(const mailimap* session)
{
    IMAPSelection result;
    if (const mailimap_selection_info* info = session->imap_selection_info) {
        result.uidValidity = info->sel_uidvalidity;
        result.uidNext = info->sel_uidnext;
        result.messageCount = info->sel_exists;
    }
    result.highestModSeq = highestModSeq(session);
    return result;
}

// Brings an attribute into the form that folder compares against: \Sent and SENT both become sent.
// A null pointer gives an empty string, which matches no known attribute.
std::string withoutBackslash(const char* flag)
{
    std::string name = flag ? flag : "";
    if (!name.empty() && name.front() == '\\') {
        name.erase(0, 1);
    }
    return Ascii::lowercased(name);
}

// Turns one LIST entry into a folder. The attributes are first gathered into one set of lowercase
// names, from which both the role and the selectability are then decided.
IMAPFolder folder(const mailimap_mailbox_list& entry)
{
    IMAPFolder result;
    result.path = entry.mb_name ? entry.mb_name : "";
    // A zero delimiter means the server reported no hierarchy, and the field then keeps its
    // default instead of holding a string with a NUL in it.
    if (entry.mb_delimiter) {
        result.delimiter = std::string(1, entry.mb_delimiter);
    }
    std::set<std::string> attributes;
    if (const mailimap_mbx_list_flags* flags = entry.mb_flag) {
        // The library reports \Noselect through this field of its own, while attributes it has no
        // constant for arrive in the list below. Both end up in the same set, so the later tests
        // need not know where one came from.
        if (flags->mbf_type == MAILIMAP_MBX_LIST_FLAGS_SFLAG) {
            switch (flags->mbf_sflag) {
            case MAILIMAP_MBX_LIST_SFLAG_NOSELECT:
                attributes.insert("noselect");
                break;
            default:
                break;
            }
        }
        if (flags->mbf_oflags) {
            for (clistiter* cell = clist_begin(flags->mbf_oflags); cell; cell = clist_next(cell)) {
                const auto* flag = static_cast<mailimap_mbx_list_oflag*>(clist_content(cell));
                if (flag && flag->of_type == MAILIMAP_MBX_LIST_OFLAG_FLAG_EXT) {
                    attributes.insert(withoutBackslash(flag->of_flag_ext));
                }
            }
        }
    }
    // The name INBOX is case-insensitive in IMAP, so Inbox and inbox match as well. The first
    // match wins: the server's attributes outrank the folder's name, and a folder marked both
    // \Drafts and \Trash becomes drafts. Only a folder without any of these attributes has its
    // role derived from its path.
    if (Ascii::uppercased(result.path) == "INBOX" || attributes.contains("inbox")) {
        result.role = MailboxRole::inbox;
    } else if (attributes.contains("sent")) {
        result.role = MailboxRole::sent;
    } else if (attributes.contains("drafts")) {
        result.role = MailboxRole::drafts;
    } else if (attributes.contains("trash")) {
        result.role = MailboxRole::trash;
    } else if (attributes.contains("junk")) {
        result.role = MailboxRole::spam;
    } else if (attributes.contains("archive")) {
        result.role = MailboxRole::archive;
    } else {
        result.role = IMAPMapping::roleFromName(result.path);
    }
    // \NonExistent implies \Noselect (RFC 5258); \All, \Flagged and \Important are views of other folders.
    result.isSelectable = !attributes.contains("noselect") && !attributes.contains("nonexistent")
        && !attributes.contains("all") && !attributes.contains("flagged") && !attributes.contains("important");
    return result;
}

// Collects the distinct prefixes in the order personal, other users, shared, which is also the
// order in which listFolders queries them. A failed command gives an empty list rather than an
// error, so that listing can fall back to a single pattern.
std::vector<std::string> namespacePrefixes(mailimap* session)
{
    std::vector<std::string> prefixes;
    mailimap_namespace_data* data = nullptr;
    if (mailimap_namespace(session, &data) != MAILIMAP_NO_ERROR || !data) {
        return prefixes;
    }
    for (mailimap_namespace_item* item : {data->ns_personal, data->ns_other, data->ns_shared}) {
        // A server may report no namespace of a given kind, and such an entry is passed over.
        if (!item || !item->ns_data_list) {
            continue;
        }
        for (clistiter* cell = clist_begin(item->ns_data_list); cell; cell = clist_next(cell)) {
            const auto* info = static_cast<mailimap_namespace_info*>(clist_content(cell));
            // The same prefix can appear under several kinds; listing it twice would only repeat a
            // command.
            if (info && info->ns_prefix
                && std::find(prefixes.begin(), prefixes.end(), info->ns_prefix) == prefixes.end()) {
                prefixes.emplace_back(info->ns_prefix);
            }
        }
    }
    mailimap_namespace_data_free(data);
    return prefixes;
}

// Breaks the time down in UTC, which is why the zone passed at the end is 0. The caller owns the
// result, which is null if the allocation failed.
mailimap_date_time* dateTime(std::chrono::system_clock::time_point when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    // The C library counts months from 0 and years from 1900, so tm_mon 2 becomes 3 and tm_year
    // 124 becomes 2024.
    return mailimap_date_time_new(
        parts.tm_mday, parts.tm_mon + 1, parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec, 0);
}

// Finds the new UID of a moved message by position, since the server lists sources and
// destinations in matching order. With sources 10, 11, 12 and destinations 50, 51, 52, UID 11
// gives 51. The numbers must therefore not be sorted or deduplicated before pairing.
std::optional<IMAPClient::CopyUID> pairFor(
    std::uint32_t uid, std::uint32_t uidValidity, const mailimap_set* sources, const mailimap_set* destinations)
{
    // move starts with a validity of 0 and null sets, so this is also the outcome when the server
    // reported no mapping. The caller then knows only that the message moved, not its new UID.
    if (!sources || !destinations || uidValidity == 0) {
        return std::nullopt;
    }
    const auto from = IMAPLibraryDecoding::setNumbers(sources);
    const auto to = IMAPLibraryDecoding::setNumbers(destinations);
    // Bounded by the shorter list, so a UID without a counterpart gives no result instead of a
    // read past the end.
    for (std::size_t i = 0; i < from.size() && i < to.size(); ++i) {
        if (from[i] == uid) {
            return IMAPClient::CopyUID{.uidValidity = uidValidity, .uid = to[i]};
        }
    }
    return std::nullopt;
}

// The caller's handle on an idle session. The session is shared with the client's idleSessions_,
// so it outlives this object until the client joins it.
class IdleEventStream final : public IMAPIdleEvents {
public:
    explicit IdleEventStream(std::shared_ptr<IMAPIdleSession> session)
        : session_(std::move(session))
    {
    }
    // The session ends in the background; the client joins it at disconnect.
    ~IdleEventStream() override { session_->stop(); }

    std::optional<IMAPIdleEvent> next(std::stop_token stop) override { return session_->next(stop); }

private:
    std::shared_ptr<IMAPIdleSession> session_;
};

}  // namespace

// Opens no connection; until connect succeeds, operations that need one throw unreachable.
NetworkIMAPClient::NetworkIMAPClient(ServerEndpoint endpoint, Options options)
    : endpoint_(std::move(endpoint))
    , options_(std::move(options))
{
}

// Stops and joins the idle sessions and logs out, so no session thread is left running after the
// client is gone.
NetworkIMAPClient::~NetworkIMAPClient()
{
    disconnect();
}

// Runs one operation on the current connection, with cancellation and error classification around
// it. The operation must not call another public method that goes through here, because
// operationMutex_ would then be locked twice by the same thread.
template <class Operation>
auto NetworkIMAPClient::withConnection(std::stop_token stop, Operation operation)
{
    std::lock_guard operationLock(operationMutex_);
    IMAPConnection* connection = nullptr;
    {
        std::lock_guard lock(stateMutex_);
        // The raw pointer stays valid after stateMutex_ is released, because connect and
        // disconnect replace connection_ only while they hold operationMutex_. Keeping stateMutex_
        // for the whole operation would prevent disconnect from reaching the connection to cancel
        // it.
        connection = connection_.get();
    }
    if (!connection) {
        throw MailServerError::unreachable(endpoint_.host);
    }
    // Runs on the thread that requests the stop, or right here if the stop was already requested.
    // It is destroyed before operationMutex_ is released, so it cannot touch a connection that has
    // been replaced.
    std::stop_callback onStop(stop, [connection] { connection->cancel(); });
    try {
        return operation(*connection);
    } catch (const MailServerError&) {
        // These two kinds already say what happened and pass through unchanged; the general
        // handler below would otherwise classify them a second time.
        throw;
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        throw MailServerError::classify(error, endpoint_.host);
    }
}

// Reads only the endpoint and the options and touches no guarded state, so idle can call it
// without holding operationMutex_.
std::unique_ptr<IMAPConnection> NetworkIMAPClient::openConnection(
    const MailCredentials& credentials, std::stop_token stop) const
{
    return IMAPConnection::open(endpoint_,
        IMAPConnection::Options{.trustRootFile = options_.trustRootFile,
            .commandTimeout = options_.commandTimeout,
            .limits = options_.limits},
        credentials, stop);
}

// Sends ENABLE for the strongest extension on offer. It has to happen before a folder is selected,
// since ENABLE is valid only in the authenticated state; connect therefore calls it before the
// connection is published.
void NetworkIMAPClient::enableResyncExtensions(IMAPConnection& connection) const
{
    std::vector<const char*> names;
    if (connection.hasCapability("QRESYNC")) {
        // Both are named when QRESYNC is offered, so the server is asked for CONDSTORE explicitly
        // as well.
        names = {"QRESYNC", "CONDSTORE"};
    } else if (connection.hasCapability("CONDSTORE")) {
        names = {"CONDSTORE"};
    } else {
        return;
    }
    clist* list = clist_new();
    require(list != nullptr);
    for (const char* name : names) {
        clist_append(list, mailimap_capability_new(MAILIMAP_CAPABILITY_NAME, nullptr, strdup(name)));
    }
    // Owned outside the run, because the ENABLE command only reads it. It must stay alive until
    // the command has finished.
    std::unique_ptr<mailimap_capability_data, void (*)(mailimap_capability_data*)> wanted(
        mailimap_capability_data_new(list), &mailimap_capability_data_free);
    require(wanted != nullptr);
    connection.run([&wanted](mailimap* session) {
        mailimap_capability_data* enabled = nullptr;
        const int result = mailimap_enable(session, wanted.get(), &enabled);
        if (enabled) {
            mailimap_capability_data_free(enabled);
        }
        return result;
    });
}

// Logs in and prepares the new connection completely before the client's state changes. If any
// step fails, an existing connection, its capabilities and its credentials stay in place.
void NetworkIMAPClient::connect(const MailCredentials& credentials, std::stop_token stop)
{
    std::lock_guard operationLock(operationMutex_);
    std::unique_ptr<IMAPConnection> connection;
    try {
        connection = openConnection(credentials, stop);
        // Limited to the try block, so the callback is gone before the connection is moved into
        // the member.
        std::stop_callback onStop(stop, [raw = connection.get()] { raw->cancel(); });
        enableResyncExtensions(*connection);
    } catch (const MailServerError&) {
        throw;
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        throw MailServerError::classify(error, endpoint_.host);
    }
    // Read now, because the local pointer is null once it has been moved below.
    const Capabilities capabilities{.condStore = connection->hasCapability("CONDSTORE"),
        .qresync = connection->hasCapability("QRESYNC"),
        .move = connection->hasCapability("MOVE")};
    // Declared outside the inner block so that the replaced connection is destroyed after
    // stateMutex_ is released but while operationMutex_ is still held. Its teardown then blocks
    // neither the supports queries nor idle, and no operation is using it.
    std::unique_ptr<IMAPConnection> earlier;
    {
        std::lock_guard lock(stateMutex_);
        earlier = std::move(connection_);
        connection_ = std::move(connection);
        capabilities_ = capabilities;
        credentials_ = credentials;
    }
}

// Ends everything the client started, and does nothing harmful when called twice: the second call
// finds no sessions and no connection.
void NetworkIMAPClient::disconnect() noexcept
{
    // Getting the lock at once means no operation is running and nothing needs to be interrupted.
    std::unique_lock operationLock(operationMutex_, std::try_to_lock);
    if (!operationLock.owns_lock()) {
        // An operation is waiting for the server: interrupt it rather than wait for its time limit.
        {
            std::lock_guard lock(stateMutex_);
            if (connection_) {
                connection_->cancel();
            }
        }
        // Waits for the interrupted operation to leave withConnection. The state lock has been
        // released by then, since an operation that is just starting needs it to read connection_.
        operationLock.lock();
    }
    std::vector<std::shared_ptr<IMAPIdleSession>> sessions;
    std::unique_ptr<IMAPConnection> connection;
    {
        std::lock_guard lock(stateMutex_);
        // The state is emptied under the lock but torn down after it, because joining and logging
        // out can take time. From this point idle finds no credentials and the supports queries
        // answer false.
        sessions.swap(idleSessions_);
        connection = std::move(connection_);
        capabilities_ = {};
        credentials_.reset();
    }
    // All sessions are told to stop before the first is joined, so they wind down side by side
    // instead of one after another.
    for (const auto& session : sessions) {
        session->stop();
    }
    for (const auto& session : sessions) {
        session->join();
    }
    if (connection) {
        connection->logout();
    }
}

// False without a connection. The answer comes from the values stored by connect, so it does not
// wait for a running operation.
bool NetworkIMAPClient::supportsCondStore() const
{
    std::lock_guard lock(stateMutex_);
    return connection_ && capabilities_.condStore;
}

bool NetworkIMAPClient::supportsQResync() const
{
    std::lock_guard lock(stateMutex_);
    return connection_ && capabilities_.qresync;
}

bool NetworkIMAPClient::supportsMove() const
{
    std::lock_guard lock(stateMutex_);
    return connection_ && capabilities_.move;
}

// Lists every namespace and merges the results. Prefixes of an empty string and "Users." give the
// patterns "*" and "Users.*", and a folder matched by both is kept once, at its first place.
std::vector<IMAPFolder> NetworkIMAPClient::listFolders(std::stop_token stop)
{
    return withConnection(stop, [](IMAPConnection& connection) {
        std::vector<std::string> prefixes;
        if (connection.hasCapability("NAMESPACE")) {
            connection.run([&prefixes](mailimap* session) {
                prefixes = namespacePrefixes(session);
                // Reported as success whatever NAMESPACE answered, because the command is only a
                // help here and its failure is covered by the empty prefix below.
                return MAILIMAP_NO_ERROR;
            });
        }
        if (prefixes.empty()) {
            prefixes.emplace_back("");
        }
        std::vector<IMAPFolder> folders;
        std::set<std::string> seen;
        for (const std::string& prefix : prefixes) {
            clist* result = nullptr;
            const std::string pattern = prefix + "*";
            connection.run([&](mailimap* session) { return mailimap_list(session, "", pattern.c_str(), &result); });
            const std::unique_ptr<clist, void (*)(clist*)> owned(result, &mailimap_list_result_free);
            if (!result) {
                continue;
            }
            for (clistiter* cell = clist_begin(result); cell; cell = clist_next(cell)) {
                const auto* entry = static_cast<mailimap_mailbox_list*>(clist_content(cell));
                // The insert both tests and records the path, so duplicates across prefixes are
                // dropped without a second lookup.
                if (entry && entry->mb_name && seen.insert(entry->mb_name).second) {
                    folders.push_back(folder(*entry));
                }
            }
        }
        return folders;
    });
}

IMAPSelection NetworkIMAPClient::select(const std::string& path, bool condStore, std::stop_token stop)
{
    return withConnection(stop, [&](IMAPConnection& connection) {
        IMAPSelection result;
        connection.run([&](mailimap* session) {
            std::uint64_t modSeq = 0;
            const int code = condStore ? mailimap_select_condstore(session, path.c_str(), &modSeq)
                                       : mailimap_select(session, path.c_str());
            if (code == MAILIMAP_NO_ERROR) {
                result = selection(session);
                // The value from the response codes is preferred; the one returned by the call
                // fills in only when that is absent. A 0 there counts as no value, so
                // highestModSeq stays empty.
                if (!result.highestModSeq && modSeq != 0) {
                    result.highestModSeq = modSeq;
                }
            }
            return code;
        });
        return result;
    });
}

// Selects a folder and gets the changes since modSeq in the same exchange: flags from the FETCH
// responses and removed UIDs from the VANISHED ones. It relies on QRESYNC having been enabled by
// connect.
IMAPResync NetworkIMAPClient::selectResync(
    const std::string& path, std::uint32_t uidValidity, std::uint64_t modSeq, std::stop_token stop)
{
    return withConnection(stop, [&](IMAPConnection& connection) {
        if (uidValidity == 0) {
            // QRESYNC has no form for an unknown UIDVALIDITY; resyncing against 0 would be a BAD.
            throw MailServerError::other("no UIDVALIDITY to resync");
        }
        // libetpan 1.9 writes this SELECT without the parentheses around QRESYNC (RFC 7162 section
        // 3.2.5), which servers ignore; so the command is written here and read by the library.
        const std::string command = "SELECT " + quoted(path) + " (QRESYNC (" + std::to_string(uidValidity) + " "
            + std::to_string(modSeq) + "))";
        IMAPResync result;
        connection.run([&](mailimap* session) {
            // A fresh structure is put in place before the command, so that values from the folder
            // selected earlier cannot show up in this result. The session owns it and the old one
            // is freed first.
            if (session->imap_selection_info) {
                mailimap_selection_info_free(session->imap_selection_info);
            }
            session->imap_selection_info = mailimap_selection_info_new();
            if (!session->imap_selection_info) {
                return static_cast<int>(MAILIMAP_ERROR_MEMORY);
            }
            const int code = mailimap_custom_command(session, command.c_str());
            if (code != MAILIMAP_NO_ERROR) {
                // A custom command does not tell the library that it was a SELECT, so the state is
                // set by hand. After a failed SELECT no folder is selected, not even the earlier
                // one.
                session->imap_state = MAILIMAP_STATE_AUTHENTICATED;
                return code;
            }
            session->imap_state = MAILIMAP_STATE_SELECTED;
            result.selection = selection(session);
            result.vanished = vanishedUIDs(session);
            // All three results are copied out within the run, while the response data of this
            // command is still the session's latest. Records without a UID are skipped, as they
            // cannot be tied to a message.
            for (const IMAPMessageRecord& record :
                IMAPLibraryDecoding::records(session->imap_response_info->rsp_fetch_list)) {
                if (record.uid) {
                    result.changedFlags[*record.uid] = IMAPRecordMapping::flags(record.flags);
                }
            }
            return code;
        });
        return result;
    });
}

std::vector<std::uint32_t> NetworkIMAPClient::allUIDs(std::stop_token stop)
{
    return withConnection(
        stop, [](IMAPConnection& connection) { return searchUIDs(connection, mailimap_search_key_new_all); });
}

// Fetches a batch, repairs records without an envelope one by one, and converts the rest. The
// result can be shorter than the request, so callers must match by UID and not by position.
std::vector<IMAPHeader> NetworkIMAPClient::fetchHeaders(
    IMAPConnection& connection, const std::vector<std::uint32_t>& uids) const
{
    const SetPointer set = uidSet(uids);
    const FetchTypePointer type = headerFetchType();
    std::vector<IMAPMessageRecord> records;
    connection.run([&](mailimap* session) {
        clist* result = nullptr;
        const int code = mailimap_uid_fetch(session, set.get(), type.get(), &result);
        const FetchListPointer owned(result);
        // The decoding happens before the owner goes out of scope and frees the library's list.
        records = IMAPLibraryDecoding::records(result);
        return code;
    });
    // Merging comes before the envelope check, so that a record is judged by all that was received
    // for it.
    records = IMAPRecordMapping::merged(records);
    for (IMAPMessageRecord& record : records) {
        if (!IMAPRecordMapping::lacksEnvelope(record) || !record.uid) {
            continue;
        }
        // Some servers answer a large fetch with a record that lacks its envelope; ask for that one alone.
        const SetPointer single = uidSet({*record.uid});
        std::vector<IMAPMessageRecord> again;
        connection.run([&](mailimap* session) {
            clist* result = nullptr;
            const int code = mailimap_uid_fetch(session, single.get(), type.get(), &result);
            const FetchListPointer owned(result);
            again = IMAPRecordMapping::merged(IMAPLibraryDecoding::records(result));
            return code;
        });
        // The retry is made once. If it brings no envelope either, the first record is kept as it
        // was, and the conversion below decides whether it gives a header.
        if (!again.empty() && !IMAPRecordMapping::lacksEnvelope(again.front())) {
            record = std::move(again.front());
        }
    }
    std::vector<IMAPHeader> headers;
    // Read once, so all records of the batch are converted against the same moment.
    const auto now = options_.clock->now();
    for (const IMAPMessageRecord& record : records) {
        if (auto header = IMAPRecordMapping::header(record, now)) {
            headers.push_back(std::move(*header));
        }
    }
    return headers;
}

std::vector<IMAPHeader> NetworkIMAPClient::headers(const std::vector<std::uint32_t>& uids, std::stop_token stop)
{
    // An empty set cannot be sent as a command, so this returns before a connection is even
    // required.
    if (uids.empty()) {
        return {};
    }
    return withConnection(stop, [&](IMAPConnection& connection) { return fetchHeaders(connection, uids); });
}

// With changedSince the server answers only for messages changed after that mod-sequence. A UID
// missing from the map then means unchanged or gone, not a message without flags.
std::map<std::uint32_t, IMAPFlags> NetworkIMAPClient::flags(
    const std::vector<std::uint32_t>& uids, std::optional<std::uint64_t> changedSince, std::stop_token stop)
{
    if (uids.empty()) {
        return {};
    }
    return withConnection(stop, [&](IMAPConnection& connection) {
        const SetPointer set = uidSet(uids);
        const FetchTypePointer type = flagsFetchType();
        std::vector<IMAPMessageRecord> records;
        connection.run([&](mailimap* session) {
            clist* result = nullptr;
            const int code = changedSince
                ? mailimap_uid_fetch_changedsince(session, set.get(), type.get(), *changedSince, &result)
                : mailimap_uid_fetch(session, set.get(), type.get(), &result);
            const FetchListPointer owned(result);
            records = IMAPLibraryDecoding::records(result);
            return code;
        });
        std::map<std::uint32_t, IMAPFlags> flags;
        for (const IMAPMessageRecord& record : records) {
            // A server may add FETCH responses of its own that carry no UID, and these cannot be
            // assigned. If a UID comes twice, the later flags replace the earlier ones.
            if (record.uid) {
                flags[*record.uid] = IMAPRecordMapping::flags(record.flags);
            }
        }
        return flags;
    });
}

IMAPBody NetworkIMAPClient::body(std::uint32_t uid, std::stop_token stop)
{
    return withConnection(stop, [&](IMAPConnection& connection) {
        const SetPointer set = uidSet({uid});
        FetchTypePointer type(mailimap_fetch_type_new_fetch_att_list_empty());
        require(type != nullptr);
        addAttribute(type.get(), mailimap_fetch_att_new_uid());
        // BODY.PEEK[]: reading a body never marks it read.
        addAttribute(type.get(), mailimap_fetch_att_new_body_peek_section(mailimap_section_new(nullptr)));
        std::optional<std::string> content;
        connection.run([&](mailimap* session) {
            clist* result = nullptr;
            const int code = mailimap_uid_fetch(session, set.get(), type.get(), &result);
            const FetchListPointer owned(result);
            content = IMAPLibraryDecoding::bodySection(result, uid);
            return code;
        });
        // A message that is gone gives an empty FETCH answer rather than a failed command, so its
        // absence has to be detected here.
        if (!content) {
            throw MailServerError::other("message missing");
        }
        // The converter from the options wins; an unset one falls back to the built-in HTML
        // conversion.
        const auto plainText = options_.plainTextFromHTML ? options_.plainTextFromHTML
                                                          : IMAPRecordMapping::PlainTextFromHTML(&HTMLText::plainText);
        // Decoding works on the copied content and needs no server, so it gets the stop token
        // itself: cancelling the connection would not interrupt it.
        return IMAPRecordMapping::body(IMAPLibraryDecoding::decodeMessage(*content, stop), plainText);
    });
}

// An empty value leaves a flag alone, true adds it and false removes it. With seen true, flagged
// false and answered empty, +FLAGS (\Seen) is sent first and then -FLAGS (\Flagged). With all
// three empty no command is sent.
void NetworkIMAPClient::store(std::uint32_t uid, std::optional<bool> seen, std::optional<bool> flagged,
    std::optional<bool> answered, std::stop_token stop)
{
    withConnection(stop, [&](IMAPConnection& connection) {
        const auto on = [](const std::optional<bool>& value) { return value.value_or(false); };
        // An empty value must not count as false here, or flags the caller did not mention would
        // be removed.
        const auto off = [](const std::optional<bool>& value) { return value.has_value() && !*value; };
        const SetPointer set = uidSet({uid});
        if (on(seen) || on(flagged) || on(answered)) {
            connection.run([&](mailimap* session) {
                // The list is made inside the run because storeFlags consumes it.
                return storeFlags(
                    session, set.get(), true, flagList(on(seen), on(flagged), on(answered), false, false));
            });
        }
        if (off(seen) || off(flagged) || off(answered)) {
            connection.run([&](mailimap* session) {
                return storeFlags(
                    session, set.get(), false, flagList(off(seen), off(flagged), off(answered), false, false));
            });
        }
    });
}

void NetworkIMAPClient::appendMessage(
    const std::string& path, const Bytes& message, bool seen, bool draft, std::stop_token stop)
{
    withConnection(stop, [&](IMAPConnection& connection) {
        connection.run([&](mailimap* session) {
            // Null when no flag is set, so the command goes out without a flag list. Unlike in
            // storeFlags, the list and the date still belong to this method after the call and are
            // freed here.
            mailimap_flag_list* flags = seen || draft ? flagList(seen, false, false, draft, false) : nullptr;
            mailimap_date_time* date = dateTime(options_.clock->now());
            const int code = mailimap_append(
                session, path.c_str(), flags, date, reinterpret_cast<const char*>(message.data()), message.size());
            if (flags) {
                mailimap_flag_list_free(flags);
            }
            if (date) {
                mailimap_date_time_free(date);
            }
            return code;
        });
    });
}

void NetworkIMAPClient::append(const std::string& path, const Bytes& message, bool seen, std::stop_token stop)
{
    appendMessage(path, message, seen, false, stop);
}

// A draft is stored as \Seen as well as \Draft, so the user's own text does not show up as unread.
void NetworkIMAPClient::appendDraft(const std::string& path, const Bytes& message, std::stop_token stop)
{
    appendMessage(path, message, true, true, stop);
}

// Flags the messages \Deleted and then expunges exactly those UIDs. The order matters, since UID
// EXPUNGE removes only messages that already carry the flag.
void NetworkIMAPClient::remove(const std::vector<std::uint32_t>& uids, std::stop_token stop)
{
    if (uids.empty()) {
        return;
    }
    withConnection(stop, [&](IMAPConnection& connection) {
        const SetPointer set = uidSet(uids);
        connection.run([&](mailimap* session) {
            return storeFlags(session, set.get(), true, flagList(false, false, false, false, true));
        });
        // A plain EXPUNGE would also remove other messages someone flagged \Deleted.
        if (!connection.hasCapability("UIDPLUS")) {
            throw MailServerError::classify(
                MailServerFailure{.description = "UIDPLUS not offered", .errorName = "MAILIMAP_ERROR_EXTENSION"},
                endpoint_.host);
        }
        connection.run([&](mailimap* session) { return mailimap_uid_expunge(session, set.get()); });
    });
}

// Uses a single MOVE when the server offers both MOVE and UIDPLUS, and otherwise copies, flags the
// original and expunges it. The new UID is returned if the server reported it.
std::optional<IMAPClient::CopyUID> NetworkIMAPClient::move(
    std::uint32_t uid, const std::string& destination, std::stop_token stop)
{
    return withConnection(stop, [&](IMAPConnection& connection) {
        const SetPointer set = uidSet({uid});
        const bool uidPlus = connection.hasCapability("UIDPLUS");
        std::uint32_t uidValidity = 0;
        mailimap_set* sources = nullptr;
        mailimap_set* destinations = nullptr;
        // The library hands the two sets over through raw out-parameters, so they are freed here
        // on both the normal and the failing path. Setting them to null keeps a second call
        // harmless.
        const auto release = [&] {
            if (sources) {
                mailimap_set_free(sources);
            }
            if (destinations) {
                mailimap_set_free(destinations);
            }
            sources = destinations = nullptr;
        };
        try {
            if (connection.hasCapability("MOVE") && uidPlus) {
                connection.run([&](mailimap* session) {
                    return mailimap_uidplus_uid_move(
                        session, set.get(), destination.c_str(), &uidValidity, &sources, &destinations);
                });
            } else {
                // The copy comes first, so that if it fails the original has not been touched.
                connection.run([&](mailimap* session) {
                    // The plain copy reports no mapping, so the validity stays 0 and pairFor gives
                    // no result.
                    return uidPlus ? mailimap_uidplus_uid_copy(
                               session, set.get(), destination.c_str(), &uidValidity, &sources, &destinations)
                                   : mailimap_uid_copy(session, set.get(), destination.c_str());
                });
                connection.run([&](mailimap* session) {
                    return storeFlags(session, set.get(), true, flagList(false, false, false, false, true));
                });
                connection.run([&](mailimap* session) {
                    return uidPlus ? mailimap_uid_expunge(session, set.get()) : mailimap_expunge(session);
                });
            }
        } catch (...) {
            release();
            throw;
        }
        // Has to run before release, because pairFor reads the sets that release frees.
        const auto result = pairFor(uid, uidValidity, sources, destinations);
        release();
        return result;
    });
}

void NetworkIMAPClient::createFolder(const std::string& path, std::stop_token stop)
{
    withConnection(stop, [&](IMAPConnection& connection) {
        connection.run([&](mailimap* session) { return mailimap_create(session, path.c_str()); });
    });
}

void NetworkIMAPClient::renameFolder(const std::string& from, const std::string& to, std::stop_token stop)
{
    withConnection(stop, [&](IMAPConnection& connection) {
        connection.run([&](mailimap* session) { return mailimap_rename(session, from.c_str(), to.c_str()); });
    });
}

void NetworkIMAPClient::deleteFolder(const std::string& path, std::stop_token stop)
{
    withConnection(stop, [&](IMAPConnection& connection) {
        connection.run([&](mailimap* session) { return mailimap_delete(session, path.c_str()); });
    });
}

// Searches the selected folder only. IMAP matches header text as a substring, so the result may
// hold several UIDs or none.
std::vector<std::uint32_t> NetworkIMAPClient::search(const std::string& messageIdHeader, std::stop_token stop)
{
    return withConnection(stop, [&](IMAPConnection& connection) {
        return searchUIDs(connection, [&]() -> mailimap_search_key* {
            // The key takes both strings; they are freed here only when it could not be made.
            char* name = strdup("Message-ID");
            char* value = strdup(messageIdHeader.c_str());
            mailimap_search_key* key = name && value ? mailimap_search_key_new_header(name, value) : nullptr;
            if (!key) {
                free(name);
                free(value);
            }
            return key;
        });
    });
}

std::unique_ptr<IMAPIdleEvents> NetworkIMAPClient::idle(const std::string& path, std::stop_token stop)
{
    // A copy, so that the login below runs without stateMutex_. The credentials are there only
    // between connect and disconnect.
    std::optional<MailCredentials> credentials;
    {
        std::lock_guard lock(stateMutex_);
        if (connection_) {
            credentials = credentials_;
        }
    }
    if (!credentials) {
        throw MailServerError::unreachable(endpoint_.host);
    }
    // The IDLE connection is a second login of the same account, with the folder examined
    // (read-only: idling must not change \Recent or anything else).
    std::unique_ptr<IMAPConnection> connection;
    // operationMutex_ is not taken, so this login can proceed while another operation is using the
    // main connection.
    try {
        connection = openConnection(*credentials, stop);
        connection->run([&path](mailimap* session) { return mailimap_examine(session, path.c_str()); });
    } catch (const MailServerError&) {
        throw;
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        throw MailServerError::classify(error, endpoint_.host);
    }
    auto session = std::make_shared<IMAPIdleSession>(std::move(connection), options_.idle);
    {
        std::lock_guard lock(stateMutex_);
        // Registered before the stream is handed out, so that disconnect can stop and join the
        // session even if the caller still holds the stream.
        idleSessions_.push_back(session);
    }
    return std::make_unique<IdleEventStream>(session);
}

}  // namespace corvane

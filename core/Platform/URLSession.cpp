/*
 * Performs one HTTPS request at a time per call on libcurl and reports failures as URLError.
 * perform checks the request, sets up an easy handle, drives it through a multi handle until it
 * ends or a stop is requested, then translates the result. The multi interface is used so that a
 * stop can interrupt the wait. The callbacks receive and openCheckedSocket leave notes in Download
 * and AddressCheck, which perform reads afterwards to tell causes apart that libcurl reports
 * alike. Each call builds its own handles; calls share just the session's trust roots and policy,
 * which they read.
 */
#include "Platform/URLSession.h"

#include "Platform/Ascii.h"
#include "Platform/URLError.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>

namespace corvane {

namespace {

using Code = URLError::Code;

// The one translation of libcurl's results; its error texts are never read, they may quote the URL.
Code codeFor(CURLcode result, long osErrno, bool bodyTooLong)
{
    // Several results share a code, so the original CURLcode cannot be recovered from the
    // exception. Results not listed become unknown.
    switch (result) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        // Also a redirect to anything but https.
        return Code::unsupportedURL;
    case CURLE_URL_MALFORMAT:
        return Code::badURL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return Code::cannotFindHost;
    case CURLE_COULDNT_CONNECT:
        // Only the system error tells a machine without a route from a host that does not answer:
        // ENETUNREACH gives notConnectedToInternet, ECONNREFUSED gives cannotConnectToHost.
        return osErrno == ENETUNREACH || osErrno == ENETDOWN ? Code::notConnectedToInternet : Code::cannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT:
        return Code::timedOut;
    case CURLE_ABORTED_BY_CALLBACK:
        return Code::cancelled;
    case CURLE_TOO_MANY_REDIRECTS:
        return Code::httpTooManyRedirects;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
        return Code::networkConnectionLost;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
        return Code::badServerResponse;
    case CURLE_BAD_CONTENT_ENCODING:
        return Code::cannotDecodeContentData;
    case CURLE_FILESIZE_EXCEEDED:
        return Code::dataLengthExceedsMaximum;
    // libcurl reports this when receive takes fewer bytes than offered, which it does on purpose
    // for a body over the limit; the flag singles that case out.
    case CURLE_WRITE_ERROR:
        return bodyTooLong ? Code::dataLengthExceedsMaximum : Code::unknown;
    // The result does not say what was wrong with the certificate, so an expired one and one from
    // an unknown root both come out as untrusted.
    case CURLE_PEER_FAILED_VERIFICATION:
        return Code::serverCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
        return Code::secureConnectionFailed;
    default:
        return Code::unknown;
    }
}

struct EasyDeleter {
    void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
    void operator()(CURLM* handle) const noexcept { curl_multi_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};

// The easy handle must leave the multi handle before either is cleaned up.
class Attachment {
public:
    // A failed add is only recorded here; perform has to ask attached() before it starts the
    // transfer.
    Attachment(CURLM* multi, CURL* easy)
        : multi_(multi)
        , easy_(easy)
        , attached_(curl_multi_add_handle(multi, easy) == CURLM_OK)
    {
    }
    ~Attachment()
    {
        if (attached_) {
            curl_multi_remove_handle(multi_, easy_);
        }
    }
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;
    bool attached() const noexcept { return attached_; }

private:
    CURLM* multi_;
    CURL* easy_;
    bool attached_;
};

// State for receive, owned by perform. The body never grows past limit, and tooLong records that a
// chunk was turned down.
struct Download {
    std::string body;
    std::size_t limit = 0;
    bool tooLong = false;
};

std::size_t receive(char* data, std::size_t size, std::size_t count, void* context)
{
    auto& download = *static_cast<Download*>(context);
    const std::size_t length = size * count;
    // Subtracting cannot wrap, since the body is never larger than the limit, whereas adding the
    // two sizes might. With a limit of 10 and 8 bytes held, a chunk of 3 exceeds the remaining 2
    // and is refused whole.
    if (length > download.limit - download.body.size()) {
        download.tooLong = true;
        // Any count other than the chunk's length makes libcurl abort with CURLE_WRITE_ERROR.
        return 0;
    }
    download.body.append(data, length);
    return length;
}

bool hasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

// Borrows the policy's predicate, so the session must outlive the transfer. refused stays set once
// any address has been turned down.
struct AddressCheck {
    const std::function<bool(const IPAddress&)>* allow = nullptr;
    bool refused = false;
};

// Runs after name resolution, for each address libcurl is about to connect to, so the check sees
// the very address used (no second look-up that a changing DNS answer could slip past).
curl_socket_t openCheckedSocket(void* context, curlsocktype purpose, curl_sockaddr* address)
{
    auto& check = *static_cast<AddressCheck*>(context);
    if (purpose == CURLSOCKTYPE_IPCXN) {
        const std::optional<IPAddress> ip = IPAddress::from(&address->addr);
        // An address that cannot be turned into an IPAddress is refused as well, without asking
        // the predicate.
        if (!ip || !(*check.allow)(*ip)) {
            check.refused = true;
            // Fails this address alone; libcurl may go on to another one of the same host, which
            // is checked in its turn.
            return CURL_SOCKET_BAD;
        }
    }
    return socket(address->family, address->socktype, address->protocol);
}

void initialiseLibrary()
{
    // If the initialisation throws, call_once leaves the flag unset, so the next session
    // constructed tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            throw URLError(Code::unknown);
        }
    });
}

}  // namespace

URLSession::URLSession(std::optional<std::string> trustRootsFile, Policy policy)
    : trustRootsFile_(std::move(trustRootsFile))
    , policy_(std::move(policy))
{
    // Comes before any perform, so no handle is created ahead of the global set-up.
    initialiseLibrary();
}

URLResponse URLSession::perform(const URLRequest& request, std::stop_token stop) const
{
    // A line break would let a value smuggle in headers of its own.
    for (const auto& [name, value] : request.headers) {
        // Name and value are later joined into one line, where a colon inside the name would move
        // the point at which the name ends.
        if (name.empty() || hasLineBreak(name) || hasLineBreak(value) || name.find(':') != std::string::npos) {
            throw URLError(Code::badURL);
        }
    }
    // The method may be placed verbatim in the request line, so it must not break that line
    // either.
    if (hasLineBreak(request.method) || request.method.empty()) {
        throw URLError(Code::badURL);
    }

    // The order of the locals matters: they are destroyed in reverse, so the attachment declared
    // further down detaches the easy handle while both handles still exist.
    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) {
        throw URLError(Code::unknown);
    }
    CURL* handle = easy.get();

    std::unique_ptr<curl_slist, ListDeleter> headers;
    const auto addHeader = [&headers](const std::string& line) {
        // Append returns the head of the list, normally the pointer already held. It must be
        // released before the reset, or the reset would free the list it is given. On failure the
        // old list is still owned and gets freed.
        curl_slist* extended = curl_slist_append(headers.get(), line.c_str());
        if (!extended) {
            throw URLError(Code::unknown);
        }
        headers.release();
        headers.reset(extended);
    };
    bool namesContentType = false;
    for (const auto& [name, value] : request.headers) {
        // libcurl takes "X-Note:" as an order to drop the header; "X-Note;" sends it with an empty
        // value.
        addHeader(value.empty() ? name + ";" : name + ": " + value);
        namesContentType = namesContentType || Ascii::equalsIgnoringCase(name, "Content-Type");
    }
    // Bodies go out at once, without waiting for a 100 Continue.
    addHeader("Expect:");
    // libcurl would label any body (an empty DELETE's too) as a form otherwise.
    if (!namesContentType) {
        addHeader("Content-Type:");
    }

    Download download;
    download.limit = request.maximumResponseBytes;
    // At least 1 ms, because libcurl reads 0 as no time limit at all; at most requestLimit,
    // whatever the request asks for.
    const auto timeout = std::clamp<long long>(
        request.timeout.count(), 1, std::chrono::duration_cast<std::chrono::milliseconds>(requestLimit).count());

    // The chain stops at the first option libcurl rejects, and the request is then not sent at
    // all. Redirects are followed only if both policy and request allow them. TLS 1.2 is the
    // lowest version accepted. The header list and download are not copied by libcurl, so both
    // must live until the transfer is over.
    bool configured = curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str()) == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, policy_.followRedirects && request.followRedirects ? 1L : 0L) == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 16L) == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)) == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED)) == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout)) == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &receive) == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_WRITEDATA, &download) == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maximumResponseBytes))
            == CURLE_OK;
    // The directory is cleared too, so that the library's default one does not add roots to those
    // in the file.
    if (configured && trustRootsFile_) {
        configured = curl_easy_setopt(handle, CURLOPT_CAINFO, trustRootsFile_->c_str()) == CURLE_OK
            && curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr) == CURLE_OK;
    }
    AddressCheck addressCheck;
    if (configured && policy_.allowAddress) {
        addressCheck.allow = &policy_.allowAddress;
        configured = curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, &openCheckedSocket) == CURLE_OK
            && curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, &addressCheck) == CURLE_OK
            && curl_easy_setopt(handle, CURLOPT_PROXY, "") == CURLE_OK;
    }
    // A GET that carries a body takes the other branch and is sent as a post with its method name
    // replaced. A plain POST gets no custom method, since libcurl would repeat that name on every
    // redirect, even where it would otherwise switch to GET.
    if (configured && request.method == "GET" && request.body.empty()) {
        configured = curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    } else if (configured) {
        // COPYPOSTFIELDS takes the size set just before it and keeps its own copy.
        configured = curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()))
                == CURLE_OK
            && curl_easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, request.body.c_str()) == CURLE_OK
            && (request.method == "POST"
                || curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str()) == CURLE_OK);
    }
    if (!configured) {
        throw URLError(Code::unknown);
    }

    const Attachment attachment(multi.get(), handle);
    if (!attachment.attached()) {
        throw URLError(Code::unknown);
    }
    // The callback captures the raw pointer; it is declared after the multi handle and so is
    // unregistered before that handle is cleaned up.
    CURLM* transfers = multi.get();
    // Wakes the wait below at once, so a stop never waits for the next timer.
    const std::stop_callback wake(stop, [transfers] { curl_multi_wakeup(transfers); });

    int running = 1;
    while (true) {
        if (curl_multi_perform(transfers, &running) != CURLM_OK) {
            throw URLError(Code::unknown);
        }
        // Tested before the stop request, so a transfer that has already ended keeps its outcome
        // even if a stop arrives at the same moment.
        if (running == 0) {
            break;
        }
        if (stop.stop_requested()) {
            throw URLError(Code::cancelled);
        }
        // libcurl shortens the wait to its own next timeout.
        if (curl_multi_poll(transfers, nullptr, 0, 1000, nullptr) != CURLM_OK) {
            throw URLError(Code::unknown);
        }
    }

    CURLcode result = CURLE_OK;
    int queued = 0;
    // running reaching 0 says only that the transfer ended; whether it succeeded is told by its
    // message in this queue.
    while (const CURLMsg* message = curl_multi_info_read(transfers, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle) {
            result = message->data.result;
        }
    }
    if (result != CURLE_OK) {
        long osErrno = 0;
        curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &osErrno);
        // A refusal is reported the same way whatever system error is on record, so an ENETUNREACH
        // from another address cannot turn it into notConnectedToInternet.
        if (addressCheck.refused && result == CURLE_COULDNT_CONNECT) {
            throw URLError(Code::cannotConnectToHost);
        }
        throw URLError(codeFor(result, osErrno, download.tooLong));
    }

    // HTTP error statuses are no failure at this level: a 404 returns normally with its body, and
    // the caller judges the status.
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return URLResponse{std::move(download.body), static_cast<int>(status)};
}

}  // namespace corvane

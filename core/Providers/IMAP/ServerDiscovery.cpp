/*
 * Turns a typed address into server settings by working from the cheapest and surest source to the
 * least certain. discover answers from fixed tables when it can, then runs the document requests
 * and the MX look-up side by side on threads, and after that goes step by step through the MX
 * hints, the SRV records and the port probes. The first step with a result ends the search. The
 * threads borrow local variables of the calling function, so each group is joined before its scope
 * ends, and one stop token reaches all of the network steps.
 */
#include "Providers/IMAP/ServerDiscovery.h"

#include "Platform/Ascii.h"
#include "Platform/Log.h"
#include "Platform/ParsedURL.h"
#include "Platform/TCPProbe.h"
#include "Platform/XMLReader.h"
#include "Providers/IMAP/AutoconfigParser.h"
#include "Providers/IMAP/KnownProvider.h"

#include <algorithm>
#include <array>
#include <future>
#include <thread>
#include <utility>
#include <vector>

namespace corvane {

namespace {

using Source = DiscoveredSettings::Source;

constexpr KnownProviderHosts icloudHosts = knownProviderHosts(KnownProvider::icloud);
constexpr KnownProviderHosts gmailHosts = knownProviderHosts(KnownProvider::gmail);
constexpr KnownProviderHosts microsoftHosts = knownProviderHosts(KnownProvider::microsoft);

// The leading dot keeps the match on a label boundary: "aspmx.l.google.com" matches,
// "notgoogle.com" does not.
constexpr std::array<std::string_view, 2> googleMXSuffixes{".google.com", ".googlemail.com"};
// Every host under the first lies under the second as well.
constexpr std::array<std::string_view, 2> microsoftMXSuffixes{".mail.protection.outlook.com", ".outlook.com"};

// Entries need exactly two labels, because registrableDomain compares them with the last two
// labels of a host; one of any other length would never match.
constexpr std::array<std::string_view, 6> publicSuffixes{"co.uk", "com.au", "co.nz", "co.jp", "com.br", "org.uk"};

// Runs `work` on a thread of its own; the destructor waits for it, so nothing outlives its data.
template <class T>
class Concurrent {
public:
    // The thread captures `this`, so the object must stay at the address where it was built. Work
    // sees only the `stop` passed in here: the destructor joins the thread but does not signal
    // that token, so whoever wants a quick end must request the stop first.
    template <class Work>
    Concurrent(Work work, std::stop_token stop)
        : future_(promise_.get_future())
        , thread_([this, work = std::move(work), stop = std::move(stop)] {
            // An exception leaving a thread's function would end the process, so it is stored in
            // the promise and thrown again from get().
            try {
                promise_.set_value(work(stop));
            } catch (...) {
                promise_.set_exception(std::current_exception());
            }
        })
    {
    }

    // Blocks until the work is done and may be called once, since it uses up the future.
    T get() { return future_.get(); }

private:
    // The order of these members matters. The thread is started last, when the promise it writes
    // to exists, and is destroyed first, so it has been joined before the promise goes away.
    std::promise<T> promise_;
    std::future<T> future_;
    std::jthread thread_;
};

std::string trimSpacesAndTabs(std::string_view text)
{
    // Text of nothing but blanks must leave here, because the length below is computed from a last
    // character that has to exist.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// Letters, digits, hyphens, underscores, dots and bytes of non-ASCII characters (international
// names): nothing that could end a URL's host or change its meaning when it is built from text.
bool isHostText(std::string_view host)
{
    return !host.empty() && host.size() <= 253 && std::all_of(host.begin(), host.end(), [](char c) {
        // Plain char may be signed, and bytes from 0x80 up would then compare as negative numbers.
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_';
    });
}

// Only ASCII letters and digits pass. Characters such as '+', '&' and '@' are legal in an address
// but could be read as syntax in a query, so they are not kept as they stand.
bool keepInQuery(char32_t scalar)
{
    return (scalar >= 'a' && scalar <= 'z') || (scalar >= 'A' && scalar <= 'Z') || (scalar >= '0' && scalar <= '9');
}

bool endsWithAny(std::string_view host, const auto& suffixes)
{
    return std::any_of(
        suffixes.begin(), suffixes.end(), [&](std::string_view suffix) { return host.ends_with(suffix); });
}

// The host is the domain or one of its subdomains.
bool liesWithin(std::string_view host, std::string_view domain)
{
    // Only the host is normalised; `domain` must already be in lower case without a final dot, as
    // ServerDiscovery::domain returns it.
    std::string lower = Ascii::lowercased(host);
    if (lower.ends_with('.')) {
        lower.pop_back();
    }
    // The character before the match must be a dot. With "example.com", "imap.example.com" has one
    // at index 16 - 11 - 1 = 4 and lies within; "notexample.com" has a 't' at index 2 and does
    // not.
    return lower == domain
        || (lower.size() > domain.size() && lower.ends_with(domain) && lower[lower.size() - domain.size() - 1] == '.');
}

// IMAP is the same for these providers, port 993 with TLS; only the way to submit mail varies. The
// confirmation flags are left alone here, so callers that come from a mere hint wrap the result in
// markedForConfirmation.
DiscoveredSettings fixedSettings(std::string_view imapHost, std::string_view smtpHost, std::uint16_t smtpPort,
    ServerSecurity smtpSecurity, const std::string& email, Source source, KnownProvider provider)
{
    DiscoveredSettings settings;
    settings.imap = {std::string(imapHost), 993, ServerSecurity::tls};
    settings.smtp = {std::string(smtpHost), smtpPort, smtpSecurity};
    settings.username = email;
    settings.source = source;
    settings.provider = provider;
    return settings;
}

DiscoveredSettings gmailSettings(const std::string& email, Source source)
{
    return fixedSettings(
        gmailHosts.imap, gmailHosts.smtp, 465, ServerSecurity::tls, email, source, KnownProvider::gmail);
}

DiscoveredSettings microsoftSettings(const std::string& email, Source source)
{
    return fixedSettings(microsoftHosts.imap, microsoftHosts.smtp, 587, ServerSecurity::starttls, email, source,
        KnownProvider::microsoft);
}

DiscoveredSettings markedForConfirmation(DiscoveredSettings settings)
{
    settings.imapNeedsConfirmation = true;
    settings.smtpNeedsConfirmation = true;
    return settings;
}

// A step's failure is "no result"; it is logged here, at the top of the step's thread.
template <class T, class Step>
T orNothing(Step&& step)
{
    // T's default value stands for "no result": an empty optional, an empty list, or false for a
    // port that could not be probed. Even running out of memory ends here, so one failed step does
    // not end the whole search.
    try {
        return step();
    } catch (...) {
        Log::warning(Log::Category::discovery,
            "Ett uppslag under sökningen efter serverinställningar misslyckades: "
                + Log::describe(std::current_exception()));
        return T{};
    }
}

}  // namespace

ServerDiscovery::ServerDiscovery(HTTPTransport http, std::shared_ptr<const DNSResolver> dns, Probe probe)
    : http_(std::move(http))
    , dns_(std::move(dns))
    , probe_(std::move(probe))
{
    // Calling an empty std::function throws, so a missing probe is replaced once here and guess
    // can call probe_ without checking.
    if (!probe_) {
        probe_ = [](const std::string& host, std::uint16_t port, std::stop_token stop) {
            return TCPProbe::isOpen(host, port, std::move(stop));
        };
    }
}

// The set is built on first use, which the language makes thread-safe, and the reference stays
// valid until the program exits. Entries here and in the two sets below must be lower case, since
// builtIn looks up a lower-cased domain by exact match; subdomains are not covered.
const std::set<std::string, std::less<>>& ServerDiscovery::icloudDomains()
{
    static const std::set<std::string, std::less<>> domains{"icloud.com", "me.com", "mac.com"};
    return domains;
}

const std::set<std::string, std::less<>>& ServerDiscovery::gmailDomains()
{
    static const std::set<std::string, std::less<>> domains{"gmail.com", "googlemail.com"};
    return domains;
}

const std::set<std::string, std::less<>>& ServerDiscovery::microsoftDomains()
{
    static const std::set<std::string, std::less<>> domains{"outlook.com", "hotmail.com", "live.com", "msn.com",
        "hotmail.co.uk", "live.co.uk", "hotmail.se", "live.se", "hotmail.de", "outlook.de"};
    return domains;
}

std::optional<std::string> ServerDiscovery::domain(std::string_view email)
{
    const std::string lower = Ascii::lowercased(trimSpacesAndTabs(email));
    // These are views into `lower`, so the result has to be copied into a string before returning.
    std::vector<std::string_view> pieces;
    std::string_view rest = lower;
    while (!rest.empty()) {
        const auto at = rest.find('@');
        const std::string_view piece = rest.substr(0, at);
        if (!piece.empty()) {
            pieces.push_back(piece);
        }
        rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 1);
    }
    if (pieces.size() != 2) {
        return std::nullopt;
    }
    // The domain needs a dot with text around it, so "localhost" is turned down. The character
    // check matters because discover pastes the domain into URLs and look-up names.
    const std::string_view domain = pieces[1];
    if (domain.find('.') == std::string_view::npos || domain.starts_with('.') || domain.ends_with('.')
        || !isHostText(domain)) {
        return std::nullopt;
    }
    return std::string(domain);
}

// The domain is looked up in lower case, but the user name keeps the address as it was passed in.
std::optional<DiscoveredSettings> ServerDiscovery::builtIn(const std::string& email)
{
    const auto domain = ServerDiscovery::domain(email);
    if (!domain) {
        return std::nullopt;
    }
    if (icloudDomains().contains(*domain)) {
        return fixedSettings(icloudHosts.imap, icloudHosts.smtp, 587, ServerSecurity::starttls, email, Source::builtIn,
            KnownProvider::icloud);
    }
    if (gmailDomains().contains(*domain)) {
        return gmailSettings(email, Source::builtIn);
    }
    if (microsoftDomains().contains(*domain)) {
        return microsoftSettings(email, Source::builtIn);
    }
    return std::nullopt;
}

std::string ServerDiscovery::registrableDomain(std::string_view host)
{
    if (host.ends_with('.')) {
        host.remove_suffix(1);
    }
    // Empty labels are skipped, so doubled dots do not shift the count.
    std::vector<std::string_view> labels;
    while (!host.empty()) {
        const auto dot = host.find('.');
        if (dot != 0) {
            labels.push_back(host.substr(0, dot));
        }
        host = dot == std::string_view::npos ? std::string_view() : host.substr(dot + 1);
    }
    // Joins the last `count` labels. `count` must not exceed the number of labels, or the unsigned
    // subtraction wraps round.
    const auto join = [&](std::size_t count) {
        std::string joined;
        for (std::size_t index = labels.size() - count; index < labels.size(); ++index) {
            joined += joined.empty() ? "" : ".";
            joined += labels[index];
        }
        return joined;
    };
    // One or two labels are returned whole, even "co.uk" itself; from here on there are at least
    // three, which join(3) relies on.
    if (labels.size() < 3) {
        return join(labels.size());
    }
    const std::string lastTwo = join(2);
    // "mx1.example.co.uk" ends in "co.uk", so three labels are kept: "example.co.uk".
    // "mx1.example.com" gives "example.com".
    const bool underPublicSuffix
        = std::find(publicSuffixes.begin(), publicSuffixes.end(), lastTwo) != publicSuffixes.end();
    return underPublicSuffix ? join(3) : lastTwo;
}

std::optional<DiscoveredSettings> ServerDiscovery::autoconfig(const std::optional<std::string>& url,
    const std::string& email, DiscoveredSettings::Source source, std::stop_token stop) const
{
    if (!url) {
        return std::nullopt;
    }
    URLRequest request;
    request.method = "GET";
    request.url = *url;
    request.headers = {{"Accept", "application/xml"}};
    request.timeout = documentTimeLimit;
    request.maximumResponseBytes = XMLReader::defaultMaximumBytes;
    URLResponse response;
    try {
        response = http_.send(request, std::move(stop));
    } catch (const std::bad_alloc&) {
        // Lack of memory says nothing about the server, so it is passed on and, under discover,
        // logged by orNothing, while ordinary request failures stay silent.
        throw;
    } catch (const std::exception&) {
        // No answer (unreachable, not HTTPS, too large, stopped) is an ordinary outcome here.
        return std::nullopt;
    }
    if (response.status != 200) {
        return std::nullopt;
    }
    auto settings = AutoconfigParser::parse(response.body, email);
    if (!settings) {
        return std::nullopt;
    }
    // The caller knows where the document came from, so the source is set here after parsing.
    settings->source = source;
    // For an address without a domain this is empty, which no ordinary host name lies within, so
    // both servers are marked for confirmation.
    const std::string domain = ServerDiscovery::domain(email).value_or("");
    settings->imapNeedsConfirmation = !liesWithin(settings->imap.host, domain);
    settings->smtpNeedsConfirmation = !liesWithin(settings->smtp.host, domain);
    return settings;
}

std::optional<DiscoveredSettings> ServerDiscovery::srv(
    const std::string& domain, const std::string& email, std::stop_token stop) const
{
    const auto best = [&](const std::string& service) -> std::optional<SRVRecord> {
        std::vector<SRVRecord> records = dns_->srv(service + domain, stop);
        // A target of "." is how a domain states that it does not offer the service, so such
        // records must not be taken for hosts.
        std::erase_if(records,
            [](const SRVRecord& record) { return record.target == "." || record.target.empty() || record.port == 0; });
        // Lowest priority wins, then highest weight. Of (10, 5), (5, 1) and (10, 20) the second is
        // chosen. Weight is a fixed order here and not a random draw, and the stable sort keeps
        // the resolver's order for equals, so the same answer gives the same server.
        std::stable_sort(records.begin(), records.end(), [](const SRVRecord& lhs, const SRVRecord& rhs) {
            return lhs.priority != rhs.priority ? lhs.priority < rhs.priority : lhs.weight > rhs.weight;
        });
        if (records.empty()) {
            return std::nullopt;
        }
        SRVRecord first = std::move(records.front());
        // DNS names may end with the root dot, which is dropped for use as a host name.
        if (first.target.ends_with('.')) {
            first.target.pop_back();
        }
        return first;
    };

    std::optional<ServerEndpoint> imap;
    // TLS from the first byte is preferred; the STARTTLS service is queried only when no usable
    // record exists for it.
    if (auto record = best("_imaps._tcp.")) {
        imap = ServerEndpoint{record->target, record->port, ServerSecurity::tls};
    } else if (auto record = best("_imap._tcp.")) {
        imap = ServerEndpoint{record->target, record->port, ServerSecurity::starttls};
    }
    std::optional<ServerEndpoint> smtp;
    if (auto record = best("_submissions._tcp.")) {
        smtp = ServerEndpoint{record->target, record->port, ServerSecurity::tls};
    } else if (auto record = best("_submission._tcp.")) {
        // Port 465 is the port for implicit TLS, so a record naming it overrides the STARTTLS that
        // this service otherwise implies.
        smtp = ServerEndpoint{
            record->target, record->port, record->port == 465 ? ServerSecurity::tls : ServerSecurity::starttls};
    }
    // IMAP is required. A missing SMTP record is tolerated and filled in below with the IMAP host
    // on port 465.
    if (!imap) {
        return std::nullopt;
    }
    DiscoveredSettings settings;
    settings.imap = *imap;
    settings.smtp = smtp.value_or(ServerEndpoint{imap->host, 465, ServerSecurity::tls});
    settings.username = email;
    settings.source = Source::srv;
    return markedForConfirmation(std::move(settings));
}

std::optional<DiscoveredSettings> ServerDiscovery::guess(const std::string& domain, const std::string& email,
    const std::optional<std::string>& mxDomain, std::stop_token stop) const
{
    // List order is preference order: names under the address's own domain come before those under
    // the MX domain, and the bare domain is tried last, for IMAP only.
    std::vector<std::string> bases{domain};
    if (mxDomain && *mxDomain != domain) {
        bases.push_back(*mxDomain);
    }
    std::vector<std::string> imapCandidates;
    std::vector<std::string> smtpCandidates;
    for (const std::string& base : bases) {
        imapCandidates.push_back("imap." + base);
        imapCandidates.push_back("mail." + base);
    }
    imapCandidates.push_back(domain);
    for (const std::string& base : bases) {
        smtpCandidates.push_back("smtp." + base);
        smtpCandidates.push_back("mail." + base);
        smtpCandidates.push_back("imap." + base);
    }

    using Pair = std::pair<std::string, std::uint16_t>;
    std::vector<Pair> pairs;
    // Keeps a port from being probed twice. For the domain "mail.b.se" with the MX domain "b.se",
    // "mail.b.se" arises both as "mail." + "b.se" and as the bare domain.
    const auto add = [&pairs](const std::string& host, std::uint16_t port) {
        if (std::find(pairs.begin(), pairs.end(), Pair(host, port)) == pairs.end()) {
            pairs.emplace_back(host, port);
        }
    };
    for (const std::string& host : imapCandidates) {
        add(host, 993);
    }
    for (const std::string& host : smtpCandidates) {
        add(host, 465);
        add(host, 587);
    }

    std::vector<Pair> open;
    {
        // All the probes start before a result is read, so the wave takes about as long as its
        // slowest probe. With one base that is 3 IMAP and 6 SMTP pairs, nine threads. The pointers
        // let the vector grow without moving a Concurrent, whose thread holds its address.
        std::vector<std::unique_ptr<Concurrent<bool>>> probes;
        for (const Pair& pair : pairs) {
            probes.push_back(std::make_unique<Concurrent<bool>>(
                [this, pair](std::stop_token probeStop) {
                    return orNothing<bool>([&] { return probe_(pair.first, pair.second, probeStop); });
                },
                stop));
        }
        for (std::size_t index = 0; index < pairs.size(); ++index) {
            if (probes[index]->get()) {
                open.push_back(pairs[index]);
            }
        }
    }
    const auto isOpen = [&open](const std::string& host, std::uint16_t port) {
        return std::find(open.begin(), open.end(), Pair(host, port)) != open.end();
    };

    // Picks the first open host in preference order, however the probes finished in time.
    const auto imapHost = std::find_if(
        imapCandidates.begin(), imapCandidates.end(), [&](const std::string& host) { return isOpen(host, 993); });
    if (imapHost == imapCandidates.end()) {
        return std::nullopt;
    }
    std::optional<ServerEndpoint> smtp;
    // Host order outweighs port order: an open 587 on "smtp.example.com" beats an open 465 on
    // "mail.example.com". On the same host 465 comes first.
    for (const std::string& host : smtpCandidates) {
        if (isOpen(host, 465)) {
            smtp = ServerEndpoint{host, 465, ServerSecurity::tls};
        } else if (isOpen(host, 587)) {
            smtp = ServerEndpoint{host, 587, ServerSecurity::starttls};
        }
        if (smtp) {
            break;
        }
    }
    DiscoveredSettings settings;
    settings.imap = {*imapHost, 993, ServerSecurity::tls};
    // With no SMTP port open, the IMAP host on 465 is still proposed, though no probe has
    // confirmed it; the user has to confirm the result in any case.
    settings.smtp = smtp.value_or(ServerEndpoint{*imapHost, 465, ServerSecurity::tls});
    settings.username = email;
    settings.source = Source::guess;
    return markedForConfirmation(std::move(settings));
}

std::optional<DiscoveredSettings> ServerDiscovery::discover(const std::string& typed, std::stop_token stop) const
{
    const std::string email = trimSpacesAndTabs(typed);
    const auto domain = ServerDiscovery::domain(email);
    if (!domain) {
        return std::nullopt;
    }
    if (auto settings = builtIn(email)) {
        return settings;
    }
    const std::string encoded = PercentEncoding::encode(email, keepInQuery);
    using Found = std::optional<DiscoveredSettings>;
    // Builds the work for one document thread. `email` is captured by reference, which holds
    // because the threads are joined before discover returns.
    const auto document = [this, &email](std::optional<std::string> url, Source source) {
        return [this, &email, url = std::move(url), source](std::stop_token lookupStop) {
            return orNothing<Found>([&] { return autoconfig(url, email, source, lookupStop); });
        };
    };

    // The first wave runs at once; its results are taken in the written order, so a faster later
    // source never wins over an earlier one. Leaving this scope stops what is left and waits for it.
    std::optional<std::string> mxHost;
    {
        // The wave has its own stop source, so a result can stop the other look-ups without
        // touching the caller's token. The callback forwards the caller's stop, and runs at once
        // if that was requested earlier.
        std::stop_source wave;
        const std::stop_callback forward(stop, [&wave] { wave.request_stop(); });
        struct StopOnExit {
            std::stop_source& source;
            ~StopOnExit() { source.request_stop(); }
        };
        Concurrent<Found> autoconfigHost(
            document(
                "https://autoconfig." + *domain + "/mail/config-v1.1.xml?emailaddress=" + encoded, Source::autoconfig),
            wave.get_token());
        Concurrent<Found> wellKnown(
            document("https://" + *domain + "/.well-known/autoconfig/mail/config-v1.1.xml?emailaddress=" + encoded,
                Source::autoconfig),
            wave.get_token());
        Concurrent<Found> ispdb(document(std::string(ispdbBase) + *domain, Source::ispdb), wave.get_token());
        Concurrent<std::vector<std::string>> exchangers(
            [this, &domain](std::stop_token lookupStop) {
                return orNothing<std::vector<std::string>>([&] { return dns_->mx(*domain, lookupStop); });
            },
            wave.get_token());
        // Declared last, so it runs first: the look-ups still running are stopped before they are joined.
        const StopOnExit stopRest{wave};

        // get() waits for each look-up in turn, even when a later one has already finished.
        for (Concurrent<Found>* lookup : {&autoconfigHost, &wellKnown, &ispdb}) {
            if (auto settings = lookup->get()) {
                return settings;
            }
        }
        // Only the first host is used; with an empty list the MX hints are skipped.
        if (const auto hosts = exchangers.get(); !hosts.empty()) {
            mxHost = hosts.front();
        }
    }
    // A stopped look-up appears as "no result", so the token is checked between steps to keep the
    // search from moving on to the next one.
    if (stop.stop_requested()) {
        return std::nullopt;
    }

    std::optional<std::string> mxDomain;
    if (mxHost) {
        const std::string lower = Ascii::lowercased(*mxHost);
        // Hints from DNS: the user confirms these hosts, whatever provider they name.
        if (endsWithAny(lower, googleMXSuffixes)) {
            return markedForConfirmation(gmailSettings(email, Source::ispdb));
        }
        if (endsWithAny(lower, microsoftMXSuffixes)) {
            return markedForConfirmation(microsoftSettings(email, Source::builtIn));
        }
        const std::string hostDomain = registrableDomain(lower);
        // The address's own domain was already asked for in the first wave. The host check comes
        // before the name is put into a URL.
        if (hostDomain != *domain && isHostText(hostDomain)) {
            if (auto settings = orNothing<Found>(
                    [&] { return autoconfig(std::string(ispdbBase) + hostDomain, email, Source::ispdb, stop); })) {
                // Replaces the marks set by autoconfig: even a host within the address's domain
                // needs confirming when an MX hint led to it.
                return markedForConfirmation(std::move(*settings));
            }
        }
        // The guess takes the MX host's domain as the resolver gave it.
        const std::string exactDomain = registrableDomain(*mxHost);
        if (isHostText(exactDomain)) {
            mxDomain = exactDomain;
        }
    }
    if (stop.stop_requested()) {
        return std::nullopt;
    }
    if (auto settings = orNothing<Found>([&] { return srv(*domain, email, stop); })) {
        return settings;
    }
    if (stop.stop_requested()) {
        return std::nullopt;
    }
    // `mxDomain` may be unset here, in which case only names under the address's own domain are
    // probed.
    return orNothing<Found>([&] { return guess(*domain, email, mxDomain, stop); });
}

}  // namespace corvane

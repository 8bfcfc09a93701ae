/*
 * Tests how mail server settings are discovered from an address, with the network replaced by
 * fakes for HTTP, DNS and port probes. Each fake answers from tables the test fills and logs what
 * it was asked, so a test can check both the settings found and the look-ups made or spared. The
 * fixture joins the three fakes into a ServerDiscovery. Its tests follow the sources from the
 * built-in domains through configuration documents, MX and SRV records to guessed host names. The
 * last test swaps the fake HTTP for the real transport against a local HTTPS server.
 */
#include "Providers/IMAP/ServerDiscovery.h"

#include "Platform/URLSession.h"

#include "HttpsStubServer.h"
#include "TestCertificates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

namespace corvane {
namespace {

using Source = DiscoveredSettings::Source;

// Builds the smallest document these tests need. The ports and socket types are fixed, IMAP at 993
// with SSL and SMTP at 587 with STARTTLS, so only the host names tell one source's answer from
// another's.
std::string autoconfigDocument(const std::string& imapHost, const std::string& smtpHost)
{
    return R"(<clientConfig version="1.1"><emailProvider id="x">
<incomingServer type="imap"><hostname>)"
        + imapHost + R"(</hostname><port>993</port><socketType>SSL</socketType></incomingServer>
<outgoingServer type="smtp"><hostname>)"
        + smtpHost + R"(</hostname><port>587</port><socketType>STARTTLS</socketType></outgoingServer>
</emailProvider></clientConfig>)";
}

// Documents by URL; any other URL fails like a host that cannot be reached. Records every request.
class FakeHTTP {
public:
    void serve(const std::string& url, int status, std::string body)
    {
        const std::lock_guard lock(mutex_);
        // A second call for the same URL replaces the first document.
        documents_[url] = {std::move(body), status};
    }

    HTTPTransport transport()
    {
        // The returned transport points back at this object, which must therefore outlive any
        // discovery that uses it.
        return HTTPTransport{[this](const URLRequest& request, std::stop_token) {
            const std::lock_guard lock(mutex_);
            // Logged before the look-up, so requests that fail are counted too.
            requests_.push_back(request);
            const auto found = documents_.find(request.url);
            if (found == documents_.end()) {
                throw std::runtime_error("cannot connect");
            }
            return found->second;
        }};
    }

    std::vector<URLRequest> requests() const
    {
        const std::lock_guard lock(mutex_);
        return requests_;
    }

    std::vector<std::string> urls() const
    {
        std::vector<std::string> urls;
        // requests() takes the lock and returns a copy. Taking the lock here as well would lock a
        // non-recursive mutex twice.
        for (const URLRequest& request : requests()) {
            urls.push_back(request.url);
        }
        return urls;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, URLResponse> documents_;
    std::vector<URLRequest> requests_;
};

// Answers SRV and MX queries from public tables and logs each query. The tables are read without
// the lock, so a test must fill them before discovery starts. A name without an entry gives an
// empty list, not an error.
class FakeResolver final : public DNSResolver {
public:
    std::map<std::string, std::vector<SRVRecord>> srvRecords;
    std::map<std::string, std::vector<std::string>> mxHosts;
    // The MX look-up answers only when stopped, like a name server that never replies.
    bool mxHangs = false;

    std::vector<SRVRecord> srv(const std::string& name, std::stop_token) const override
    {
        // The record type goes into the log entry, so a test can check the kind and order of
        // queries in one list.
        note("SRV " + name);
        const auto found = srvRecords.find(name);
        return found == srvRecords.end() ? std::vector<SRVRecord>{} : found->second;
    }

    std::vector<std::string> mx(const std::string& name, std::stop_token stop) const override
    {
        note("MX " + name);
        if (mxHangs) {
            std::mutex mutex;
            std::condition_variable_any never;
            std::unique_lock lock(mutex);
            // The predicate is never true, so only a stop request ends this wait. The mutex and
            // condition are local because nothing else ever signals them.
            never.wait(lock, stop, [] { return false; });
            return {};
        }
        const auto found = mxHosts.find(name);
        return found == mxHosts.end() ? std::vector<std::string>{} : found->second;
    }

    std::vector<std::string> queries() const
    {
        const std::lock_guard lock(mutex_);
        return queries_;
    }

private:
    void note(std::string query) const
    {
        const std::lock_guard lock(mutex_);
        queries_.push_back(std::move(query));
    }

    // The resolver's overrides are const, so the log and its mutex have to be mutable.
    mutable std::mutex mutex_;
    mutable std::vector<std::string> queries_;
};

// Stands in for connection attempts: a host and port count as open only if the test listed that
// exact pair, including the case of the host name. Closed ones are logged as well, so probed()
// shows all that was tried.
class FakeProbe {
public:
    std::set<std::pair<std::string, std::uint16_t>> open;

    ServerDiscovery::Probe probe()
    {
        return [this](const std::string& host, std::uint16_t port, std::stop_token) {
            const std::lock_guard lock(mutex_);
            probed_.emplace_back(host, port);
            return open.contains({host, port});
        };
    }

    std::vector<std::pair<std::string, std::uint16_t>> probed() const
    {
        const std::lock_guard lock(mutex_);
        return probed_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::uint16_t>> probed_;
};

// The mixed case, the dot and the plus sign are there on purpose. They show that the user name
// keeps its typed form and that the address is escaped in URLs.
const std::string address = "Anna.Berg+x@Example.com";
// The dot becomes %2E, the plus %2B and the at sign %40, while the capitals stay. The host part of
// the URLs below uses the domain in lower case instead.
const std::string encoded = "Anna%2EBerg%2Bx%40Example%2Ecom";
const std::string autoconfigHostURL = "https://autoconfig.example.com/mail/config-v1.1.xml?emailaddress=" + encoded;
const std::string wellKnownURL
    = "https://example.com/.well-known/autoconfig/mail/config-v1.1.xml?emailaddress=" + encoded;
const std::string ispdbURL = std::string(ServerDiscovery::ispdbBase) + "example.com";

class ServerDiscoveryTest : public ::testing::Test {
protected:
    std::optional<DiscoveredSettings> discover(const std::string& email = address)
    {
        // A new discovery is made for each call, but the fakes belong to the fixture, so their
        // logs add up over several calls in one test.
        const ServerDiscovery discovery(http.transport(), resolver, probe.probe());
        return discovery.discover(email);
    }

    FakeHTTP http;
    std::shared_ptr<FakeResolver> resolver = std::make_shared<FakeResolver>();
    FakeProbe probe;
};

TEST(ServerDiscoveryRulesTests, domainOfAnAddress)
{
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {" \tAnna@Example.COM \t", "example.com"},
        {"anna@@example.com", "example.com"},
        {"anna@localhost", std::nullopt},
        {"@example.com", std::nullopt},
        {"a@b@example.com", std::nullopt},
        {"anna@.example.com", std::nullopt},
        {"anna@example.com.", std::nullopt},
        {"anna@bücher.example", "bücher.example"},
        // Text that would end or reshape the host of a URL built from it.
        {"anna@evil.example/x.example.com", std::nullopt},
        {"anna@evil.example#.example.com", std::nullopt},
        {"anna@exa mple.com", std::nullopt},
    };
    for (const auto& [email, domain] : cases) {
        // The address is printed on failure, since the line number is the same for every case.
        EXPECT_EQ(ServerDiscovery::domain(email), domain) << email;
    }
}

TEST(ServerDiscoveryRulesTests, registrableDomain)
{
    // Under co.uk three labels are kept, under com two. The trailing dot of a fully written DNS
    // name is ignored, and so is the empty label in "mx..a".
    EXPECT_EQ(ServerDiscovery::registrableDomain("x.y.z.co.uk."), "z.co.uk");
    EXPECT_EQ(ServerDiscovery::registrableDomain("x.y.z.com"), "z.com");
    EXPECT_EQ(ServerDiscovery::registrableDomain("example.com"), "example.com");
    EXPECT_EQ(ServerDiscovery::registrableDomain("mx..a.example.org."), "example.org");
}

TEST(ServerDiscoveryRulesTests, tableSizes)
{
    // The counts make an entry added or lost in these tables show up as a failing test.
    EXPECT_EQ(ServerDiscovery::icloudDomains().size(), 3u);
    EXPECT_EQ(ServerDiscovery::gmailDomains().size(), 2u);
    EXPECT_EQ(ServerDiscovery::microsoftDomains().size(), 10u);
}

TEST_F(ServerDiscoveryTest, aBuiltInDomainNeedsNoNetworkAndKeepsTheTypedUserName)
{
    const auto settings = discover("  Anna@GMail.com ");

    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->source, Source::builtIn);
    EXPECT_EQ(settings->provider, KnownProvider::gmail);
    // The surrounding blanks are gone but the capitals stay, although the domain was matched
    // without regard to case.
    EXPECT_EQ(settings->username, "Anna@GMail.com");
    EXPECT_EQ(settings->imap.port, 993);
    // The host is compared with itself, so this line checks only the port and the security.
    EXPECT_EQ(settings->smtp, (ServerEndpoint{settings->smtp.host, 465, ServerSecurity::tls}));
    EXPECT_FALSE(settings->imapNeedsConfirmation || settings->smtpNeedsConfirmation);
    // No request and no query may have been made: the built-in table alone has to answer.
    EXPECT_TRUE(http.requests().empty());
    EXPECT_TRUE(resolver->queries().empty());
}

TEST_F(ServerDiscoveryTest, anAddressWithoutADomainAsksNothing)
{
    EXPECT_FALSE(discover("anna@localhost"));
    EXPECT_TRUE(http.requests().empty());
    EXPECT_TRUE(resolver->queries().empty());
    EXPECT_TRUE(probe.probed().empty());
}

TEST_F(ServerDiscoveryTest, theAutoconfigHostWinsOverAFasterISPDatabase)
{
    // Forces the order of the two answers: the autoconfig host replies only after the ISP database
    // has. The better source must still win, so the result may not depend on which reply arrives
    // first.
    std::mutex mutex;
    std::condition_variable_any changed;
    bool databaseAnswered = false;
    const auto send = [&](const URLRequest& request, std::stop_token) {
        if (request.url == ispdbURL) {
            const std::lock_guard lock(mutex);
            databaseAnswered = true;
            changed.notify_all();
            return URLResponse{autoconfigDocument("imap.isp.example", "smtp.isp.example"), 200};
        }
        if (request.url == autoconfigHostURL) {
            std::unique_lock lock(mutex);
            // This wait has no time limit and ends only when the database request runs. The two
            // requests therefore have to overlap; a discovery that asked the autoconfig host first
            // and waited for it would hang here.
            changed.wait(lock, [&] { return databaseAnswered; });
            return URLResponse{autoconfigDocument("imap.example.com", "smtp.example.com"), 200};
        }
        // What remains is the well-known path, which must not supply an answer in this test.
        return URLResponse{"", 404};
    };
    const ServerDiscovery discovery(HTTPTransport{send}, resolver, probe.probe());

    const auto settings = discovery.discover(address);

    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->imap.host, "imap.example.com");
    EXPECT_EQ(settings->source, Source::autoconfig);
    EXPECT_FALSE(settings->imapNeedsConfirmation || settings->smtpNeedsConfirmation);
}

TEST_F(ServerDiscoveryTest, theWellKnownPathWhenTheAutoconfigHostFails)
{
    // The body is a valid document on purpose, so only the status 500 can rule it out.
    http.serve(autoconfigHostURL, 500, autoconfigDocument("imap.wrong.example", "smtp.wrong.example"));
    // The capitals and the trailing dot test the comparison of hosts: "IMAP.Example.com." must
    // count as belonging to example.com, though it is returned exactly as written.
    http.serve(wellKnownURL, 200, autoconfigDocument("IMAP.Example.com.", "smtp.provider.example"));
    http.serve(ispdbURL, 200, autoconfigDocument("imap.isp.example", "smtp.isp.example"));

    const auto settings = discover();

    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->imap.host, "IMAP.Example.com.");
    EXPECT_EQ(settings->smtp, (ServerEndpoint{"smtp.provider.example", 587, ServerSecurity::starttls}));
    EXPECT_EQ(settings->source, Source::autoconfig);
    // The domain's own document may name its own hosts; a host elsewhere needs the user's word.
    EXPECT_FALSE(settings->imapNeedsConfirmation);
    EXPECT_TRUE(settings->smtpNeedsConfirmation);
    // The requests may run side by side, so the first one logged can be for any of the URLs. The
    // method, header and timeout checked here have to hold for whichever it is.
    const auto request = http.requests().front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.headers, (std::vector<std::pair<std::string, std::string>>{{"Accept", "application/xml"}}));
    EXPECT_EQ(request.timeout, std::chrono::seconds(6));
}

TEST_F(ServerDiscoveryTest, anEarlyAnswerStopsTheMXLookUpInsteadOfWaitingForIt)
{
    http.serve(autoconfigHostURL, 200, autoconfigDocument("imap.example.com", "smtp.example.com"));
    // The look-up now returns only when told to stop. A discovery that waited for it without
    // asking it to stop would never come back, and the test would hang instead of failing.
    resolver->mxHangs = true;

    const auto settings = discover();

    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->source, Source::autoconfig);
}

TEST_F(ServerDiscoveryTest, aGoogleMXGivesGmailWithoutSRVOrProbes)
{
    // The capitals show that the exchanger's name is matched without regard to case.
    resolver->mxHosts["example.com"] = {"ASPMX.L.Google.com", "alt1.aspmx.l.google.com"};

    const auto settings = discover();

    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->provider, KnownProvider::gmail);
    EXPECT_EQ(settings->source, Source::ispdb);
    EXPECT_EQ(settings->username, address);
    // The provider was inferred from the MX record and not from the typed domain, so both servers
    // need the user's confirmation.
    EXPECT_TRUE(settings->imapNeedsConfirmation && settings->smtpNeedsConfirmation);
    // A single MX query in the log proves that the SRV step was skipped.
    EXPECT_EQ(resolver->queries(), std::vector<std::string>{"MX example.com"});
    EXPECT_TRUE(probe.probed().empty());
    // The three requests are the autoconfig host, the well-known path and the database for
    // example.com. A fourth would mean that the database was also asked about the exchanger's
    // domain.
    EXPECT_EQ(http.requests().size(), 3u);
}

TEST_F(ServerDiscoveryTest, aMicrosoftMXGivesMicrosoftMarkedForConfirmation)
{
    resolver->mxHosts["example.com"] = {"example-com.mail.protection.outlook.com"};

    const auto settings = discover();

    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->provider, KnownProvider::microsoft);
    // The source is the same as for a domain in the built-in table, so the confirmation flags
    // below are what tells this case apart.
    EXPECT_EQ(settings->source, Source::builtIn);
    EXPECT_EQ(settings->smtp.security, ServerSecurity::starttls);
    EXPECT_TRUE(settings->imapNeedsConfirmation && settings->smtpNeedsConfirmation);
}

TEST_F(ServerDiscoveryTest, theISPDatabaseIsAskedForTheMXHostsDomainOnlyWhenItDiffers)
{
    // The exchanger's registrable domain is hosting.co.uk, not co.uk, so the database is asked a
    // second time under that name. The first question, for example.com, finds no document.
    resolver->mxHosts["example.com"] = {"mx1.hosting.co.uk"};
    http.serve(std::string(ServerDiscovery::ispdbBase) + "hosting.co.uk", 200,
        autoconfigDocument("imap.hosting.co.uk", "smtp.hosting.co.uk"));

    const auto settings = discover();

    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->imap.host, "imap.hosting.co.uk");
    EXPECT_EQ(settings->source, Source::ispdb);
    EXPECT_TRUE(settings->imapNeedsConfirmation && settings->smtpNeedsConfirmation);

    // Here mx.example.com reduces to example.com, which has already been asked about. Separate
    // fakes keep the count free of the requests made above.
    FakeHTTP sameDomain;
    auto ownMX = std::make_shared<FakeResolver>();
    ownMX->mxHosts["example.com"] = {"mx.example.com"};
    EXPECT_FALSE(ServerDiscovery(sameDomain.transport(), ownMX, probe.probe()).discover(address));
    // Still three requests: the database must not be asked twice for the same domain.
    EXPECT_EQ(sameDomain.urls().size(), 3u);
}

TEST_F(ServerDiscoveryTest, srvRecordsByPriorityThenWeight)
{
    // The lowest priority number wins, so 10 beats 20, and within priority 10 the weight 50 beats
    // 5, which selects heavy.example.com at port 9993. The two records with priority 0 would come
    // first but are unusable: one has port 0, and the target "." means that the service is not
    // offered.
    resolver->srvRecords["_imaps._tcp.example.com"]
        = {{20, 100, 993, "low.example.com."}, {10, 5, 993, "light.example.com."}, {10, 50, 9993, "heavy.example.com."},
            {0, 100, 0, "noport.example.com."}, {0, 100, 993, "."}};
    // The record is for plain submission, yet port 465 must give TLS from the start instead of
    // STARTTLS.
    resolver->srvRecords["_submission._tcp.example.com"] = {{0, 0, 465, "smtp.example.com"}};

    const auto settings = discover();

    ASSERT_TRUE(settings);
    // The trailing dot of the SRV target is removed here, unlike a host name taken from a
    // document.
    EXPECT_EQ(settings->imap, (ServerEndpoint{"heavy.example.com", 9993, ServerSecurity::tls}));
    EXPECT_EQ(settings->smtp, (ServerEndpoint{"smtp.example.com", 465, ServerSecurity::tls}));
    EXPECT_EQ(settings->source, Source::srv);
    EXPECT_EQ(settings->username, address);
    EXPECT_TRUE(settings->imapNeedsConfirmation && settings->smtpNeedsConfirmation);
    EXPECT_TRUE(probe.probed().empty());
}

TEST_F(ServerDiscoveryTest, srvSecurityAndFallbacks)
{
    struct Case {
        std::map<std::string, std::vector<SRVRecord>> records;
        std::optional<ServerEndpoint> imap;
        std::optional<ServerEndpoint> smtp;
    };
    // The first case has only the STARTTLS services. In the second, the TLS services win over the
    // STARTTLS ones for both protocols. The third has no submission record, so SMTP falls back to
    // the IMAP host at port 465. The last has no IMAP record, and SMTP alone gives no settings.
    const std::vector<Case> cases{
        {{{"_imap._tcp.example.com", {{0, 0, 143, "imap.example.com"}}},
             {"_submission._tcp.example.com", {{0, 0, 587, "smtp.example.com"}}}},
            ServerEndpoint{"imap.example.com", 143, ServerSecurity::starttls},
            ServerEndpoint{"smtp.example.com", 587, ServerSecurity::starttls}},
        {{{"_imaps._tcp.example.com", {{0, 0, 993, "imap.example.com"}}},
             {"_imap._tcp.example.com", {{0, 0, 143, "plain.example.com"}}},
             {"_submissions._tcp.example.com", {{0, 0, 465, "tls.example.com"}}},
             {"_submission._tcp.example.com", {{0, 0, 587, "starttls.example.com"}}}},
            ServerEndpoint{"imap.example.com", 993, ServerSecurity::tls},
            ServerEndpoint{"tls.example.com", 465, ServerSecurity::tls}},
        {{{"_imaps._tcp.example.com", {{0, 0, 993, "imap.example.com"}}}},
            ServerEndpoint{"imap.example.com", 993, ServerSecurity::tls},
            ServerEndpoint{"imap.example.com", 465, ServerSecurity::tls}},
        {{{"_submissions._tcp.example.com", {{0, 0, 465, "smtp.example.com"}}}}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        auto dns = std::make_shared<FakeResolver>();
        dns->srvRecords = c.records;
        // srv() is called directly, so neither documents nor MX records can influence a case.
        const auto settings = ServerDiscovery(http.transport(), dns, probe.probe()).srv("example.com", address);
        // The assertion also guards the block below: past it, settings and expected endpoints are
        // present or absent together.
        ASSERT_EQ(settings.has_value(), c.imap.has_value());
        if (settings) {
            EXPECT_EQ(settings->imap, *c.imap);
            EXPECT_EQ(settings->smtp, *c.smtp);
        }
    }
}

TEST_F(ServerDiscoveryTest, guessingProbesCandidatesOfTheDomainAndTheMXDomain)
{
    resolver->mxHosts["example.com"] = {"mx.Hosting.example"};
    // Two SMTP candidates are open. The one under the address's own domain must win over the one
    // under the exchanger's domain, although the latter offers TLS at 465.
    probe.open = {{"mail.example.com", 993}, {"mail.example.com", 587}, {"smtp.Hosting.example", 465}};

    const auto settings = discover();

    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->imap, (ServerEndpoint{"mail.example.com", 993, ServerSecurity::tls}));
    EXPECT_EQ(settings->smtp, (ServerEndpoint{"mail.example.com", 587, ServerSecurity::starttls}));
    EXPECT_EQ(settings->source, Source::guess);
    EXPECT_TRUE(settings->imapNeedsConfirmation && settings->smtpNeedsConfirmation);
    // The queries are compared in order, so MX must be logged first and the TLS name of each
    // service before its STARTTLS counterpart.
    EXPECT_EQ(resolver->queries(),
        (std::vector<std::string>{"MX example.com", "SRV _imaps._tcp.example.com", "SRV _imap._tcp.example.com",
            "SRV _submissions._tcp.example.com", "SRV _submission._tcp.example.com"}));
    auto probed = probe.probed();
    // Probes may arrive in any order, so both lists are compared sorted. Capitals sort before
    // small letters, which puts the Hosting names ahead of the example.com ones.
    std::sort(probed.begin(), probed.end());
    // These are 17 probes. The names imap and mail are tried at 993, 587 and 465, and smtp at 587
    // and 465, which makes eight for each domain. The bare example.com adds one, at 993 only; the
    // exchanger's bare domain is not tried.
    const std::vector<std::pair<std::string, std::uint16_t>> expected{{"example.com", 993},
        {"imap.Hosting.example", 465}, {"imap.Hosting.example", 587}, {"imap.Hosting.example", 993},
        {"imap.example.com", 465}, {"imap.example.com", 587}, {"imap.example.com", 993}, {"mail.Hosting.example", 465},
        {"mail.Hosting.example", 587}, {"mail.Hosting.example", 993}, {"mail.example.com", 465},
        {"mail.example.com", 587}, {"mail.example.com", 993}, {"smtp.Hosting.example", 465},
        {"smtp.Hosting.example", 587}, {"smtp.example.com", 465}, {"smtp.example.com", 587}};
    EXPECT_EQ(probed, expected);
}

TEST_F(ServerDiscoveryTest, guessingCases)
{
    struct Case {
        std::set<std::pair<std::string, std::uint16_t>> open;
        std::optional<ServerEndpoint> imap;
        std::optional<ServerEndpoint> smtp;
    };
    // In the first case only the bare domain answers, so SMTP is assumed on the same host at 465.
    // In the second, imap comes before mail, and smtp at 587 beats mail at 465, so the order of
    // names counts before the port. In the third, open SMTP ports without an IMAP server give
    // nothing.
    const std::vector<Case> cases{
        {{{"example.com", 993}}, ServerEndpoint{"example.com", 993, ServerSecurity::tls},
            ServerEndpoint{"example.com", 465, ServerSecurity::tls}},
        {{{"imap.example.com", 993}, {"mail.example.com", 993}, {"smtp.example.com", 587}, {"mail.example.com", 465}},
            ServerEndpoint{"imap.example.com", 993, ServerSecurity::tls},
            ServerEndpoint{"smtp.example.com", 587, ServerSecurity::starttls}},
        {{{"smtp.example.com", 465}, {"mail.example.com", 587}}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // A new probe for each case keeps the open ports of one from leaking into the next.
        FakeProbe ports;
        ports.open = c.open;
        const auto settings
            = ServerDiscovery(http.transport(), resolver, ports.probe()).guess("example.com", address, std::nullopt);
        ASSERT_EQ(settings.has_value(), c.imap.has_value());
        if (settings) {
            EXPECT_EQ(settings->imap, *c.imap);
            EXPECT_EQ(settings->smtp, *c.smtp);
        }
    }
}

TEST_F(ServerDiscoveryTest, nothingFoundAnywhereIsNothing)
{
    // The transport throws for every URL here, so this also checks that a failed connection counts
    // as no answer and does not escape as an exception.
    EXPECT_FALSE(discover());
    auto urls = http.urls();
    // The order of parallel requests is not fixed, so both lists are sorted first. Comparing whole
    // lists also catches a URL that was asked twice.
    std::sort(urls.begin(), urls.end());
    std::vector<std::string> expected{autoconfigHostURL, wellKnownURL, ispdbURL};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(urls, expected);
}

// The real transport: documents come over HTTPS only, and a redirect elsewhere than HTTPS is
// refused like no answer.
TEST(ServerDiscoveryHTTPSTests, documentsComeOverHTTPSOnlyAndWithinTheSizeCap)
{
    testing::TestCertificates certificates;
    // The session is given the test authority's file, so the stub's certificate verifies as it
    // would on a real connection.
    const auto transport = HTTPTransport::over(std::make_shared<URLSession>(certificates.authorityFile().string()));
    testing::HttpsStubServer server(certificates, [](const testing::HttpsStubServer::Request& request) {
        testing::HttpsStubServer::Response response;
        if (request.target == "/plain") {
            response.status = 302;
            // The redirect leaves HTTPS for plain HTTP, which has to end the request without a
            // document.
            response.headers = {{"Location", "http://127.0.0.1:1/config.xml"}};
        } else if (request.target == "/huge") {
            // A valid document followed by 400 * 1024 = 409600 spaces. Trailing blanks do not
            // spoil XML, so only the size can be the reason for refusing it.
            response.body = autoconfigDocument("imap.example.com", "smtp.example.com") + std::string(400 * 1024, ' ');
        } else {
            response.body = autoconfigDocument("imap.example.com", "smtp.example.com");
        }
        return response;
    });
    const ServerDiscovery discovery(transport, std::make_shared<FakeResolver>());

    // The plain success comes first: it shows that the server, certificate and document work, so
    // the refusals below have other causes.
    const auto served = discovery.autoconfig(server.url("/config.xml"), address, Source::autoconfig);
    ASSERT_TRUE(served);
    EXPECT_EQ(served->imap.host, "imap.example.com");
    EXPECT_EQ(server.requests().front().header("Accept"), "application/xml");

    EXPECT_FALSE(discovery.autoconfig(server.url("/plain"), address, Source::autoconfig));
    EXPECT_FALSE(discovery.autoconfig(server.url("/huge"), address, Source::autoconfig));
    // The same host, port and path as the successful request, with only the scheme changed to
    // http.
    EXPECT_FALSE(discovery.autoconfig(
        "http://127.0.0.1:" + std::to_string(server.port()) + "/config.xml", address, Source::autoconfig));
    // Without a URL the result is empty as well, so a caller need not check for one first.
    EXPECT_FALSE(discovery.autoconfig(std::nullopt, address, Source::autoconfig));
}

}  // namespace
}  // namespace corvane

/*
 * Checks how a caught error is sorted into a kind (transient, authentication, gone or permanent)
 * and turned into a short text code. One large table runs each row through both classify and code;
 * a smaller one checks which database errors count as failures of local storage. The later tests
 * cover null errors, the names of the kinds, the text the provider errors give of themselves, and
 * the numbers of URLError. For Gmail and Graph the code is that same text behind a prefix, cut to
 * forty characters, so a change to description also changes the code. The tests share no state.
 */
#include "Sync/ActionFailure.h"

#include "Auth/OAuthError.h"
#include "Compose/DraftError.h"
#include "Senders/SenderPolicy.h"
#include "MIME/OutgoingError.h"
#include "Platform/CancellationError.h"
#include "Platform/URLError.h"
#include "Providers/Gmail/GmailError.h"
#include "Providers/Graph/GraphError.h"
#include "Providers/MailServerError.h"
#include "Database/DatabaseError.h"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane {
namespace {

using Kind = ActionFailure::Kind;

// Lives in an unnamed namespace, so no branch of the classifier can name it: it has to fall
// through to the default kind, with its bare type name as the code.
struct Unrelated { };

// An exception_ptr can hold a thrown value of any copyable type, so library errors, an empty
// struct and an int fit in one table.
struct Case {
    std::string name;
    std::exception_ptr error;
    Kind kind;
    std::string code;
};

// make_exception_ptr stores the error under its static type, so the template parameter must be the
// concrete type. Taking a base class here would slice the error, and the classifier would see only
// the base.
template <class Error>
Case row(std::string name, Error error, Kind kind, std::string code)
{
    return {std::move(name), std::make_exception_ptr(std::move(error)), kind, std::move(code)};
}

// For a server error the status decides: 408, 500, 502 and 503 are worth another try, while 400,
// 404 and 499 are refused for good. A 404 given as a plain server status is permanent, but the
// notFound case is gone, so the two must stay apart. An unknown type counts as transient, not
// permanent, and its code is the type name without its namespace: std::out_of_range gives
// "out_of_range".
TEST(ActionFailureTest, ClassifiesAndCodesEveryKnownError)
{
    using Code = URLError::Code;
    // Gmail and Graph codes keep forty characters after the prefix. The Graph 404 text with the
    // code "x" is exactly forty long and stays whole, while "ErrorAccessDenied" loses its last
    // three letters, since 26 characters come before it and 14 are left. The outgoing codes keep
    // sixty with the prefix counted: 28 for the prefix, the case name and the opening quote, then
    // 32 of the file name.
    const std::vector<Case> cases{
        row("cancellation", CancellationError(), Kind::transient, "CancellationError"),

        row("url.authentication", URLError(Code::userAuthenticationRequired), Kind::authentication, "network.-1013"),
        row("url.badURL", URLError(Code::badURL), Kind::permanent, "network.-1000"),
        row("url.unsupported", URLError(Code::unsupportedURL), Kind::permanent, "network.-1002"),
        row("url.offline", URLError(Code::notConnectedToInternet), Kind::transient, "network.-1009"),
        row("url.certificate", URLError(Code::serverCertificateUntrusted), Kind::transient, "network.-1202"),
        row("url.cancelled", URLError(Code::cancelled), Kind::transient, "network.-999"),

        row("imap.certificate", MailServerError::certificate("h"), Kind::transient, "imap.certificate"),
        row("imap.unreachable", MailServerError::unreachable("h"), Kind::transient, "imap.unreachable"),
        row("imap.tls", MailServerError::tlsNotOffered("h"), Kind::transient, "imap.tlsNotOffered"),
        row("imap.other", MailServerError::other("ParseError"), Kind::transient, "imap.other"),
        row("imap.rejected", MailServerError::rejected("550 no"), Kind::permanent, "imap.rejected"),
        row("imap.missing", MailServerError::mailboxMissing("Trash"), Kind::gone, "imap.mailboxMissing"),
        row("imap.password", MailServerError::wrongPassword(), Kind::authentication, "imap.wrongPassword"),
        row("imap.protocol", MailServerError::protocolError("ServerReply"), Kind::transient, "imap.protocolError"),

        row("gmail.503", GmailError::server(503, std::nullopt), Kind::transient,
            "gmail.server(status: 503, reason: nil)"),
        row("gmail.408", GmailError::server(408, std::nullopt), Kind::transient,
            "gmail.server(status: 408, reason: nil)"),
        row("gmail.500", GmailError::server(500, "backendError"), Kind::transient,
            R"(gmail.server(status: 500, reason: Optional("ba)"),
        row("gmail.499", GmailError::server(499, std::nullopt), Kind::permanent,
            "gmail.server(status: 499, reason: nil)"),
        row("gmail.400", GmailError::server(400, "bad"), Kind::permanent,
            R"(gmail.server(status: 400, reason: Optional("ba)"),
        row("gmail.unauthorized", GmailError::unauthorized(), Kind::authentication, "gmail.unauthorized"),
        row("gmail.history", GmailError::historyExpired(), Kind::transient, "gmail.historyExpired"),
        row("gmail.rate", GmailError::rateLimited(), Kind::transient, "gmail.rateLimited"),
        row("gmail.invalid", GmailError::invalidResponse(), Kind::transient, "gmail.invalidResponse"),
        row("gmail.notFound", GmailError::notFound(), Kind::gone, "gmail.notFound"),

        row("graph.forbidden", GraphError::forbidden(std::nullopt), Kind::permanent, "graph.forbidden(code: nil)"),
        row("graph.forbiddenCode", GraphError::forbidden("ErrorAccessDenied"), Kind::permanent,
            R"(graph.forbidden(code: Optional("ErrorAccessDen)"),
        row("graph.502", GraphError::server(502, std::nullopt), Kind::transient,
            "graph.server(status: 502, code: nil)"),
        row("graph.404", GraphError::server(404, "x"), Kind::permanent,
            R"(graph.server(status: 404, code: Optional("x")))"),
        row("graph.unauthorized", GraphError::unauthorized(), Kind::authentication, "graph.unauthorized"),
        row("graph.consent", GraphError::adminConsentRequired(), Kind::authentication, "graph.adminConsentRequired"),
        row("graph.delta", GraphError::deltaExpired(), Kind::transient, "graph.deltaExpired"),
        row("graph.rate", GraphError::rateLimited(), Kind::transient, "graph.rateLimited"),
        row("graph.invalid", GraphError::invalidResponse(), Kind::transient, "graph.invalidResponse"),
        row("graph.notFound", GraphError::notFound(), Kind::gone, "graph.notFound"),

        row("sender", SenderPolicy::SenderError::notAnIdentityOfAccount("x@y.se", 3), Kind::permanent,
            "sender.notAnIdentityOfAccount"),
        row("outgoing.short", MIME::OutgoingError::attachmentMissing("a.pdf"), Kind::permanent,
            R"(outgoing.attachmentMissing("a.pdf"))"),
        row("outgoing.long", MIME::OutgoingError::attachmentMissing("quarterly-report-for-the-board-2025.pdf"),
            Kind::permanent, R"(outgoing.attachmentMissing("quarterly-report-for-the-board-2)"),
        // Sixty characters, not sixty bytes, and never half a character.
        row("outgoing.letters", MIME::OutgoingError::attachmentMissing("ÅÄÖåäöÅÄÖåäöÅÄÖåäöÅÄÖåäöÅÄÖåäöÅÄÖåäö.pdf"),
            Kind::permanent, R"(outgoing.attachmentMissing("ÅÄÖåäöÅÄÖåäöÅÄÖåäöÅÄÖåäöÅÄÖåäöÅÄ)"),
        row("draft", DraftError::notFound(), Kind::permanent, "DraftError"),

        row("oauth.revoked", OAuthError::revoked(), Kind::authentication, "OAuthError"),
        row("oauth.refresh", OAuthError::missingRefreshToken(), Kind::authentication, "OAuthError"),
        row("oauth.scope", OAuthError::insufficientScope(), Kind::authentication, "OAuthError"),
        row("oauth.consent", OAuthError::adminConsentRequired(), Kind::authentication, "OAuthError"),
        row("oauth.authorization", OAuthError::authorizationFailed("missing_code"), Kind::transient, "OAuthError"),
        row("oauth.server", OAuthError::server(400, "invalid_request"), Kind::transient, "OAuthError"),
        row("oauth.network", OAuthError::network("-1009"), Kind::transient, "OAuthError"),
        row("oauth.cancelled", OAuthError::cancelled(), Kind::transient, "OAuthError"),
        row("oauth.state", OAuthError::stateMismatch(), Kind::transient, "OAuthError"),

        // Read from the kind the result code gives, never from SQLite's text.
        row("database.busy", DatabaseError(5, 5, "database is locked"), Kind::transient, "DatabaseError"),
        row("database.locked", DatabaseError(6, 262, "database table is locked"), Kind::transient, "DatabaseError"),
        row("database.unique", DatabaseError(19, 2067, "UNIQUE constraint failed"), Kind::permanent, "DatabaseError"),
        row("database.foreignKey", DatabaseError(787, 787, "FOREIGN KEY constraint failed"), Kind::permanent,
            "DatabaseError"),
        row("database.full", DatabaseError(13, 13, "database or disk is full"), Kind::transient, "DatabaseError"),
        row("database.corrupt", DatabaseError(11, 267, "database disk image is malformed"), Kind::transient,
            "DatabaseError"),
        row("database.io", DatabaseError(10, 3338, "disk I/O error"), Kind::transient, "DatabaseError"),
        row("standard", std::out_of_range("index"), Kind::transient, "out_of_range"),
        row("unrelated", Unrelated{}, Kind::transient, "Unrelated"),
        row("integer", 42, Kind::transient, "int"),
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The foreign key row gives 787 as its first code as well as its second. 787 is 3 × 256 +
        // 19, and SQLite keeps the primary code in the low byte, so the row must come out
        // permanent like a plain 19.
        EXPECT_EQ(ActionFailure::classify(test.error), test.kind);
        // Compared whole, so a cut that is one character off fails here.
        EXPECT_EQ(ActionFailure::code(test.error), test.code);
    }
}

// Full (13), corrupt (11) and not a database (26) are the codes that count. classify answers
// transient for a full database and a locked one alike, so this is the call that tells them apart.
TEST(ActionFailureTest, OnlyAFullOrDamagedDatabaseIsALocalStorageFailure)
{
    // The extended codes carry the primary one in their low byte: 267 is 256 + 11, a damaged file,
    // and 517 is 2 × 256 + 5, a lock that may pass.
    const std::vector<std::pair<std::exception_ptr, bool>> cases{
        {std::make_exception_ptr(DatabaseError(13, 13, "database or disk is full")), true},
        {std::make_exception_ptr(DatabaseError(11, 267, "database disk image is malformed")), true},
        {std::make_exception_ptr(DatabaseError(26, 26, "file is not a database")), true},
        {std::make_exception_ptr(DatabaseError(5, 517, "database is locked")), false},
        {std::make_exception_ptr(DatabaseError(19, 1555, "UNIQUE constraint failed")), false},
        {std::make_exception_ptr(MailServerError::unreachable("h")), false},
        {nullptr, false},
    };
    for (const auto& [error, expected] : cases) {
        // The code names the failing row in place of a trace. That works for the null row too,
        // whose code is "Error".
        EXPECT_EQ(ActionFailure::isLocalStorageFailure(error), expected) << ActionFailure::code(error);
    }
}

// Rethrowing a null exception_ptr is undefined behaviour, so both functions have to answer without
// looking inside it. The kind is the same as for an unknown type, but with no type to name the
// code is a fixed word.
TEST(ActionFailureTest, ANullErrorIsAnUnrecognisedOne)
{
    EXPECT_EQ(ActionFailure::classify(nullptr), Kind::transient);
    EXPECT_EQ(ActionFailure::code(nullptr), "Error");
}

TEST(ActionFailureTest, KindsHaveTheirRawValues)
{
    // Listed in the order of allCases, because the loop compares the two index by index.
    const std::vector<std::pair<Kind, std::string>> kinds{{Kind::transient, "transient"},
        {Kind::authentication, "authentication"}, {Kind::gone, "gone"}, {Kind::permanent, "permanent"}};
    // An assertion that ends the test, since the loop would otherwise index past the end of
    // allCases if it were shorter. It also makes a new kind fail here until it has a row.
    ASSERT_EQ(allCases<Kind>.size(), kinds.size());
    for (std::size_t index = 0; index < kinds.size(); ++index) {
        EXPECT_EQ(allCases<Kind>[index], kinds[index].first);
        EXPECT_EQ(toString(kinds[index].first), kinds[index].second);
        // Reading the name back must give the same kind, so no two kinds may share a name.
        EXPECT_EQ(enumFromString<Kind>(kinds[index].second), kinds[index].first);
    }
    // Matching is exact: another letter case, or a word that is no kind, gives an empty optional
    // and not some default kind.
    EXPECT_EQ(enumFromString<Kind>("Transient"), std::nullopt);
    EXPECT_EQ(enumFromString<Kind>("failed"), std::nullopt);
}

// The textual form is stored behind the provider's prefix, so its shape is a stored format.
TEST(ProviderErrorTextualFormTest, NamesTheCaseWithItsLabelledValues)
{
    // description itself does not cut. The "ErrorAccessDenied" form is 46 characters and stays
    // whole here, while its code above keeps forty. A missing value reads nil and an empty string
    // reads Optional(""), so the two can be told apart.
    const std::vector<std::pair<std::string, std::string>> forms{
        {GmailError::server(503, std::nullopt).description(), "server(status: 503, reason: nil)"},
        {GmailError::server(400, "bad").description(), R"(server(status: 400, reason: Optional("bad")))"},
        {GmailError::notFound().description(), "notFound"},
        {GmailError::historyExpired().description(), "historyExpired"},
        {GraphError::forbidden(std::nullopt).description(), "forbidden(code: nil)"},
        {GraphError::forbidden("ErrorAccessDenied").description(), R"(forbidden(code: Optional("ErrorAccessDenied")))"},
        {GraphError::server(500, std::nullopt).description(), "server(status: 500, code: nil)"},
        {GraphError::adminConsentRequired().description(), "adminConsentRequired"},
        {GraphError::deltaExpired().description(), "deltaExpired"},
        // Quotes and control characters are escaped, so the form stays one readable line.
        {GmailError::server(400, "say \"hi\"\n\\ it's\x1b").description(),
            R"(server(status: 400, reason: Optional("say \"hi\"\n\\ it\'s\u{1B}")))"},
        // A server's broken text never reaches the stored code as broken UTF-8.
        {GmailError::server(400, "a\xff").description(), "server(status: 400, reason: Optional(\"a\xEF\xBF\xBD\"))"},
        {GmailError::server(400, "").description(), R"(server(status: 400, reason: Optional("")))"},
    };
    for (const auto& [form, expected] : forms) {
        EXPECT_EQ(form, expected);
    }
}

TEST(ProviderErrorTextualFormTest, CutsProviderCodesAtFortyCharacters)
{
    // The text up to and including the opening quote is 38 characters, which leaves room for two
    // letters of "cafe". The closing quote and brackets are cut as well, so a code is not meant to
    // be parsed back.
    const std::string code = ActionFailure::code(std::make_exception_ptr(GmailError::server(400, "cafe")));
    EXPECT_EQ(code, "gmail.server(status: 400, reason: Optional(\"ca");
    // Each letter is two code points and three bytes, but counts as one character. Counting code
    // points would keep two letters instead of four, and counting bytes could cut an accent in
    // half.
    const std::string accented
        = ActionFailure::code(std::make_exception_ptr(GraphError::server(400, "e\u0301e\u0301e\u0301e\u0301")));
    // "server(status: 400, code: Optional(" is 35 characters; a quote and four accented letters
    // follow, each a letter and a combining accent that stay together.
    EXPECT_EQ(accented, "graph.server(status: 400, code: Optional(\"e\u0301e\u0301e\u0301e\u0301");
}

// The numbers are part of the codes, as in "network.-1009", so changing one changes the code that
// comes out.
TEST(URLErrorTest, CarriesThePublishedCodes)
{
    EXPECT_EQ(static_cast<int>(URLError::Code::notConnectedToInternet), -1009);
    EXPECT_EQ(static_cast<int>(URLError::Code::secureConnectionFailed), -1200);
    EXPECT_EQ(URLError(URLError::Code::timedOut).code(), URLError::Code::timedOut);
    EXPECT_EQ(URLError::name(URLError::Code::cannotFindHost), "cannotFindHost");
    // A number with no named case is kept as it is: what() falls back to the number, and the code
    // below uses the number in any case, so an unknown network error can still be told from
    // others.
    EXPECT_EQ(std::string(URLError(static_cast<URLError::Code>(-4242)).what()), "URLError(-4242)");
    EXPECT_EQ(
        ActionFailure::code(std::make_exception_ptr(URLError(static_cast<URLError::Code>(-4242)))), "network.-4242");
}

}  // namespace
}  // namespace corvane

/*
 * Checks how an autoconfig XML document becomes server settings, or nothing at all. Small helpers
 * build the document from server elements, so a test spells out just the part it varies, and parse
 * always receives the same mixed-case address. The cases settle which server wins, what makes one
 * unusable, how placeholders and entities expand, and what gets a whole document refused. An
 * unusable IMAP server leaves no settings, whereas an unusable SMTP server is replaced by a
 * fallback.
 */
#include "Providers/IMAP/AutoconfigParser.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

using Source = DiscoveredSettings::Source;

// The capitals show where the parser keeps the spelling of the address and where it folds it.
const std::string email = "Anna.Berg@Example.com";

// `servers` is pasted in as raw text without escaping, so a test can slip in entities, CDATA or
// broken markup.
std::string document(const std::string& servers)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<clientConfig version="1.1">
  <emailProvider id="example.com">
    <domain>example.com</domain>
)" + servers
        + R"(
  </emailProvider>
</clientConfig>
)";
}

// `extra` lands after the standard fields. A field repeated there is thus the second occurrence,
// and the one passed as an argument comes first.
std::string server(const std::string& element, const std::string& type, const std::string& host,
    const std::string& port, const std::string& socketType, const std::string& extra = "")
{
    return "<" + element + " type=\"" + type + "\"><hostname>" + host + "</hostname><port>" + port
        + "</port><socketType>" + socketType + "</socketType>" + extra + "</" + element + ">\n";
}

std::string imap(
    const std::string& host, const std::string& port, const std::string& socketType, const std::string& extra = "")
{
    return server("incomingServer", "imap", host, port, socketType, extra);
}

std::string smtp(
    const std::string& host, const std::string& port, const std::string& socketType, const std::string& extra = "")
{
    return server("outgoingServer", "smtp", host, port, socketType, extra);
}

TEST(AutoconfigParserTests, readsTheServersAndTheUserName)
{
    const auto settings
        = AutoconfigParser::parse(document(imap("imap.example.com", "993", "SSL", "<username>%EMAILADDRESS%</username>")
                                      + smtp("smtp.example.com", "587", "STARTTLS")),
            email);

    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->imap, (ServerEndpoint{"imap.example.com", 993, ServerSecurity::tls}));
    EXPECT_EQ(settings->smtp, (ServerEndpoint{"smtp.example.com", 587, ServerSecurity::starttls}));
    EXPECT_EQ(settings->username, email);
    EXPECT_EQ(settings->source, Source::autoconfig);
    EXPECT_FALSE(settings->provider);
    EXPECT_FALSE(settings->imapNeedsConfirmation || settings->smtpNeedsConfirmation);
}

// Names match in any case. An unencrypted or empty type makes the server unusable, and since it is
// the only IMAP server, there are no settings.
TEST(AutoconfigParserTests, socketTypes)
{
    struct Case {
        std::string socketType;
        std::optional<ServerSecurity> security;
    };
    for (const Case& c : std::vector<Case>{{"SSL", ServerSecurity::tls}, {"tls", ServerSecurity::tls},
             {"STARTTLS", ServerSecurity::starttls}, {"StartTLS", ServerSecurity::starttls}, {"plain", std::nullopt},
             {"", std::nullopt}}) {
        const auto settings = AutoconfigParser::parse(document(imap("imap.example.com", "993", c.socketType)), email);
        ASSERT_EQ(settings.has_value(), c.security.has_value()) << c.socketType;
        if (settings) {
            EXPECT_EQ(settings->imap.security, *c.security) << c.socketType;
        }
    }
    // Leaving the element out has the same effect as leaving it empty.
    const auto noSocketType = AutoconfigParser::parse(
        document("<incomingServer type=\"imap\"><hostname>h.example.com</hostname><port>993</port></incomingServer>"),
        email);
    EXPECT_FALSE(noSocketType);
}

TEST(AutoconfigParserTests, theFirstUsableServerAndTheFirstOccurrenceOfAFieldWin)
{
    // The first entry falls out for its socket type and the second for being POP3. The third is
    // taken, since "IMAP" matches in any case; its repeated hostname and the nested port 1 change
    // nothing. The fourth is usable too, but comes too late.
    const auto settings
        = AutoconfigParser::parse(document(imap("plain.example.com", "143", "plain")
                                      + server("incomingServer", "pop3", "pop.example.com", "995", "SSL")
                                      + server("incomingServer", "IMAP", "first.example.com", "993", "SSL",
                                          "<hostname>second.example.com</hostname><nested><port>1</port></nested>")
                                      + imap("later.example.com", "993", "SSL")),
            email);

    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->imap, (ServerEndpoint{"first.example.com", 993, ServerSecurity::tls}));
}

TEST(AutoconfigParserTests, portsOutsideTheRangeMakeAServerUnusableInsteadOfWrapping)
{
    // 66529 is 65536 + 993, so cutting it down to 16 bits would yield a believable 993. The long
    // number overflows wider integers as well, and "99x" must not be read as 99.
    for (const std::string port : {"0", "-993", "65536", "66529", "99999999999999999999999", "99x", "", " "}) {
        const auto alone = AutoconfigParser::parse(document(imap("imap.example.com", port, "SSL")), email);
        EXPECT_FALSE(alone) << port;
        // With a good IMAP server in place, a bad port costs only the SMTP entry that carries it,
        // and the next entry is used.
        const auto withSMTP = AutoconfigParser::parse(
            document(imap("imap.example.com", "993", "SSL") + smtp("bad.example.com", port, "SSL")
                + smtp("good.example.com", "465", "SSL")),
            email);
        ASSERT_TRUE(withSMTP) << port;
        EXPECT_EQ(withSMTP->smtp.host, "good.example.com") << port;
    }
    // A leading plus sign is accepted, and 65535 is the highest valid port.
    const auto signedPort = AutoconfigParser::parse(document(imap("imap.example.com", "+65535", "SSL")), email);
    ASSERT_TRUE(signedPort);
    EXPECT_EQ(signedPort->imap.port, 65535);
}

TEST(AutoconfigParserTests, onlyPasswordAuthenticationOrNoneIsUsable)
{
    struct Case {
        std::string authentication;
        bool usable;
    };
    // The empty string means no authentication element at all, which is usable. With several
    // elements one acceptable method is enough: OAuth2 followed by password-cleartext passes,
    // OAuth2 alone does not.
    for (const Case& c : std::vector<Case>{{"", true}, {"<authentication>OAuth2</authentication>", false},
             {"<authentication>OAuth2</authentication><authentication>password-cleartext</authentication>", true},
             {"<authentication>Password-Encrypted</authentication>", true},
             {"<authentication>plain</authentication>", true}, {"<authentication>GSSAPI</authentication>", false}}) {
        const auto settings
            = AutoconfigParser::parse(document(imap("imap.example.com", "993", "SSL", c.authentication)), email);
        EXPECT_EQ(settings.has_value(), c.usable) << c.authentication;
    }
}

TEST(AutoconfigParserTests, placeholdersAndTheDefaultUserName)
{
    const auto settings = AutoconfigParser::parse(
        document(imap("%EMAILLOCALPART%.imap.%EMAILDOMAIN%", "993", "SSL")
            + smtp("smtp.%EMAILDOMAIN%", "465", "SSL", "<username>%EMAILLOCALPART%</username>")),
        email);

    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->imap.host, "Anna.Berg.imap.example.com");
    EXPECT_EQ(settings->smtp.host, "smtp.example.com");
    // The user name comes from the IMAP server: it has none, so it is the address.
    EXPECT_EQ(settings->username, email);
}

// The fallback takes only the host from the IMAP server. Port 465 with TLS is fixed, even though
// IMAP itself uses 143 with STARTTLS here.
TEST(AutoconfigParserTests, withoutAUsableSMTPServerSubmissionGoesToTheIMAPHostOverTLS)
{
    const auto settings = AutoconfigParser::parse(
        document(imap("imap.example.com", "143", "STARTTLS") + smtp("smtp.example.com", "25", "plain")), email);

    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->smtp, (ServerEndpoint{"imap.example.com", 465, ServerSecurity::tls}));
}

TEST(AutoconfigParserTests, predefinedEntitiesAreReplacedAndCDATAIsIgnored)
{
    // "a&amp;b&#64;c" becomes "a&b@c", so numeric references are decoded too. The CDATA host is
    // not read, which leaves the SMTP server without a host and brings in the fallback to the IMAP
    // host.
    const auto settings
        = AutoconfigParser::parse(document(imap("imap.example.com", "993", "SSL", "<username>a&amp;b&#64;c</username>")
                                      + smtp("<![CDATA[smtp.example.com]]>", "465", "SSL")),
            email);

    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->username, "a&b@c");
    EXPECT_EQ(settings->smtp.host, "imap.example.com");
}

TEST(AutoconfigParserTests, documentsWithADTDEntitiesOrTooManyBytesAreRefused)
{
    // The user name refers to an entity that only a DTD could declare.
    const std::string usable = imap("imap.example.com", "993", "SSL", "<username>&name;</username>");
    // Each level repeats the one below ten times, so `name` would grow to 10 * 10 * 10 = 1000
    // copies of "lol" from a document of a few hundred bytes. A limit on the input size alone
    // would not catch this.
    const std::string laughs = R"(<?xml version="1.0"?>
<!DOCTYPE clientConfig [
  <!ENTITY lol "lol">
  <!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">
  <!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">
  <!ENTITY name "&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;">
]>
<clientConfig><emailProvider>)"
        + usable + "</emailProvider></clientConfig>";
    // Resolving this entity would copy a local file into the user name.
    const std::string external = R"(<?xml version="1.0"?>
<!DOCTYPE clientConfig [ <!ENTITY name SYSTEM "file:///etc/passwd"> ]>
<clientConfig><emailProvider>)"
        + usable + "</emailProvider></clientConfig>";
    // No entity is used here, so the DOCTYPE by itself has to be enough for a refusal.
    const std::string externalDTD = R"(<?xml version="1.0"?>
<!DOCTYPE clientConfig SYSTEM "https://example.com/config.dtd">
<clientConfig><emailProvider>)"
        + imap("imap.example.com", "993", "SSL") + "</emailProvider></clientConfig>";
    const std::string undeclared = document(usable);
    // The padding is plain white space between elements, which leaves the document well-formed;
    // only its size of more than 300 KiB speaks against it.
    const std::string oversized = document(imap("imap.example.com", "993", "SSL") + std::string(300 * 1024, ' '));
    // The error comes after a complete, usable server, so what was read before it must not be
    // returned.
    const std::string malformed = document(imap("imap.example.com", "993", "SSL") + "<unclosed>");

    // The message is cut to 120 characters because one of the documents is over 300 KiB long.
    for (const std::string* refused : {&laughs, &external, &externalDTD, &undeclared, &oversized, &malformed}) {
        EXPECT_FALSE(AutoconfigParser::parse(*refused, email)) << refused->substr(0, 120);
    }
    // The same server without the refused parts is read.
    EXPECT_TRUE(AutoconfigParser::parse(document(imap("imap.example.com", "993", "SSL")), email));
}

}  // namespace
}  // namespace corvane

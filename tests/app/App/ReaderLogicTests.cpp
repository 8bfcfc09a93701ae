// The reader's decisions that draw nothing: where the web view may go and what it may load, which
// warning a clicked link belongs to, what the banners, chips and body region say, and the pieces of
// the reader self-test.
#include "App/Reader/AttachmentStripContent.h"
#include "App/Reader/BodyPresentation.h"
#include "App/Reader/LinkWarningMatch.h"
#include "App/Reader/NavigationPolicy.h"
#include "App/Reader/ReaderBannerContent.h"
#include "App/Reader/ReaderTexts.h"
#include "App/Reader/RemoteLoadRules.h"
#include "App/SelfTest/DiagnosticSwitches.h"
#include "App/SelfTest/ReaderSelfTestFixtures.h"
#include "App/SelfTest/ReaderSelfTestRow.h"
#include "App/Translations.h"
#include "Privacy/SanitizedHTML.h"
#include "QtEventLoop.h"
#include "TemporaryDirectory.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace corvane {
namespace {

// Shared fixture of the tests below. It holds no members of its own, so tests cannot affect each
// other through it; its suite set-up only makes sure that an application object exists and that
// the English texts are installed, which the literal strings expected below depend on.
class ReaderLogicTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Must come first: the next statement dereferences the application instance.
        testing::ensureApplication();
        // The function-local static makes the installation happen once per process, even if the
        // suite set-up is run again by a repeated test run. The comma expression exists only to
        // give the static a value to hold.
        static const bool installed
            = (Translations::install(*QCoreApplication::instance(), QLocale(QLocale::English)), true);
        (void)installed;
    }
};

using Navigation = NavigationPolicy::Navigation;
using NavigationKind = Navigation::Kind;

// Each row builds one Navigation and compares the whole Decision, so a row fixes both whether the
// view may go there and whether the link is handed over. Fields a row leaves out keep the defaults
// of the struct. Two things lead to something other than a refusal: the own-document flag with
// kind typed or other in the main frame, and a clicked link with an https, mailto or tel address.
TEST_F(ReaderLogicTest, TheViewGoesOnlyToItsOwnDocumentAndHandsOverClickedLinks)
{
    struct Case {
        const char* name;
        Navigation navigation;
        NavigationPolicy::Decision decision;
    };
    const NavigationPolicy::Decision allow{.allow = true, .openLink = false};
    const NavigationPolicy::Decision open{.allow = false, .openLink = true};
    // Refusals are compared with a default Decision, so the defaults of that struct are part of
    // what the table checks.
    const NavigationPolicy::Decision cancel{};
    // The address alone earns nothing: the same URL is allowed with ownDocument set and cancelled
    // when it arrives as a clicked link without that flag.
    const QUrl document(QStringLiteral("corvane-message:message/1"));
    const QUrl https(QStringLiteral("https://example.com/a"));
    // Many rows reuse one https address and change only the kind, which shows that the kind
    // decides: linkClicked opens it, while formSubmitted, redirect, other, backForward and
    // download cancel it. A new window makes no difference to that. The capital MAILTO row passes
    // because schemes compare without regard to case; QUrl lower-cases them when parsing.
    const std::vector<Case> cases{
        {"own document", {.url = document, .kind = NavigationKind::typed, .ownDocument = true}, allow},
        {"own document, other", {.url = document, .kind = NavigationKind::other, .ownDocument = true}, allow},
        {"own document in a sub-frame",
            {.url = document, .kind = NavigationKind::typed, .mainFrame = false, .ownDocument = true}, cancel},
        {"own document reloaded", {.url = document, .kind = NavigationKind::reload, .ownDocument = true}, cancel},
        {"a link to the document scheme", {.url = document, .kind = NavigationKind::linkClicked}, cancel},
        {"https link", {.url = https, .kind = NavigationKind::linkClicked}, open},
        {"mailto in capitals",
            {.url = QUrl(QStringLiteral("MAILTO:ann@example.com")), .kind = NavigationKind::linkClicked}, open},
        {"tel link", {.url = QUrl(QStringLiteral("tel:+46701234567")), .kind = NavigationKind::linkClicked}, open},
        {"javascript link", {.url = QUrl(QStringLiteral("javascript:alert(1)")), .kind = NavigationKind::linkClicked},
            cancel},
        {"file link", {.url = QUrl(QStringLiteral("file:///etc/passwd")), .kind = NavigationKind::linkClicked}, cancel},
        {"data link", {.url = QUrl(QStringLiteral("data:text/html,hi")), .kind = NavigationKind::linkClicked}, cancel},
        {"ftp link", {.url = QUrl(QStringLiteral("ftp://example.com/f")), .kind = NavigationKind::linkClicked}, cancel},
        {"form submission", {.url = https, .kind = NavigationKind::formSubmitted}, cancel},
        {"sub-frame load", {.url = https, .kind = NavigationKind::other, .mainFrame = false}, cancel},
        {"meta refresh", {.url = https, .kind = NavigationKind::other}, cancel},
        {"redirect", {.url = https, .kind = NavigationKind::redirect}, cancel},
        {"target=_blank click", {.url = https, .kind = NavigationKind::linkClicked, .newWindow = true}, open},
        {"window the page opens itself", {.url = https, .kind = NavigationKind::other, .newWindow = true}, cancel},
        {"back or forward", {.url = https, .kind = NavigationKind::backForward}, cancel},
        {"download", {.url = https, .kind = NavigationKind::download}, cancel},
        {"no address", {.url = QUrl(), .kind = NavigationKind::linkClicked}, cancel},
    };
    // The row's name is printed on failure, and EXPECT lets the remaining rows run, so one broken
    // rule does not hide another.
    for (const Case& c : cases) {
        EXPECT_EQ(NavigationPolicy::decide(c.navigation), c.decision) << c.name;
    }
}

// Every address is judged twice, once with remote images blocked and once with them allowed. The
// two answers differ only for the http and https image rows; permission for images must not let in
// fonts, style sheets, frames, media or sockets from the same host.
TEST_F(ReaderLogicTest, OnlyTheDocumentInlinePartsAndAllowedRemoteImagesLoad)
{
    using Resource = RemoteLoadRules::Resource;
    // The two flags are the expected results for a third argument of false and of true, in that
    // order.
    struct Case {
        const char* url;
        Resource resource;
        bool blockedWhenBlocking;
        bool blockedWhenImagesAllowed;
    };
    // The type of resource counts as much as the scheme. The inline part passes as an image but
    // not as a style sheet, and the message document passes as the main frame but not as a
    // sub-frame. An unknown scheme is blocked in both columns, so anything not recognised falls on
    // the blocked side.
    const std::vector<Case> cases{
        {"corvane-message:message/3", Resource::mainFrame, false, false},
        {"corvane-message:message/3", Resource::subFrame, true, true},
        {"corvane-cid:logo%40mail", Resource::image, false, false},
        {"corvane-cid:logo%40mail", Resource::stylesheet, true, true},
        {"data:image/png;base64,AAAA", Resource::image, false, false},
        {"data:font/woff2;base64,AAAA", Resource::font, false, false},
        {"https://cdn.example/a.png", Resource::image, true, false},
        {"HTTP://cdn.example/a.png", Resource::image, true, false},
        {"https://cdn.example/f.woff2", Resource::font, true, true},
        {"https://cdn.example/s.css", Resource::stylesheet, true, true},
        {"https://cdn.example/frame", Resource::subFrame, true, true},
        {"https://cdn.example/v.mp4", Resource::media, true, true},
        {"https://cdn.example/x", Resource::other, true, true},
        {"wss://cdn.example/socket", Resource::other, true, true},
        {"ftp://cdn.example/a.png", Resource::image, true, true},
        {"file:///home/me/a.png", Resource::image, true, true},
        {"qrc:/i18n/corvane_en.qm", Resource::other, true, true},
        {"unknown-scheme:x", Resource::image, true, true},
    };
    for (const Case& c : cases) {
        const QUrl url(QString::fromLatin1(c.url));
        // A false third argument means that the reader has not allowed remote images.
        EXPECT_EQ(RemoteLoadRules::blocks(url, c.resource, false), c.blockedWhenBlocking) << c.url;
        EXPECT_EQ(RemoteLoadRules::blocks(url, c.resource, true), c.blockedWhenImagesAllowed) << c.url;
    }
}

// The stored address is as the message wrote it, while the clicked one comes from the web engine,
// so a plain string comparison would miss real matches. These cases fix which differences in
// spelling are ignored and which still make it another link.
TEST_F(ReaderLogicTest, AClickedLinkFindsItsWarningInTheEnginesCanonicalForm)
{
    // Reason and shown host are the same for all entries; only the address and the real host vary,
    // and the real host later tells which entry was found.
    const auto warning = [](const char* url, const char* host) {
        return LinkWarning{
            .reason = LinkWarning::Reason::textMismatch, .url = url, .actualHost = host, .shownHost = "bank.se"};
    };
    const std::vector<LinkWarning> warnings{
        warning("HTTP://Evil.Example", "evil.example"),
        warning("https://Login.example:443/a/../konto?id=1", "login.example"),
        warning("https://exämple.com/", "xn--exmple-cua.com"),
        warning("https://second.example/", "second.example"),
        warning("https://second.example/", "again.example"),
    };
    // An empty host means that no warning may be found.
    struct Case {
        const char* clicked;
        std::optional<std::string> host;
    };
    // Scheme, path and query must still agree after the clean-up: https instead of http, an added
    // path or id=2 instead of id=1 each find nothing. An empty address finds nothing either.
    const std::vector<Case> cases{
        {"http://evil.example/", "evil.example"},
        {"https://login.example/konto?id=1", "login.example"},
        {"https://xn--exmple-cua.com/", "xn--exmple-cua.com"},
        {"https://second.example/", "second.example"},  // the first of two warnings
        {"https://evil.example/", std::nullopt},        // another scheme
        {"http://evil.example/other", std::nullopt},
        {"https://login.example/konto?id=2", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<LinkWarning> found
            = LinkWarningMatch::warningFor(QUrl(QString::fromUtf8(c.clicked)), warnings);
        // Both sides are optionals, so "no warning" is compared as a value of its own and a
        // missing match cannot be mistaken for an empty host.
        EXPECT_EQ(found ? std::optional(found->actualHost) : std::nullopt, c.host) << c.clicked;
    }
    // The address is one that matched above, so only the empty list can explain that nothing is
    // found.
    EXPECT_FALSE(LinkWarningMatch::warningFor(QUrl(QStringLiteral("http://evil.example/")), {}));
}

// Fixes the exact wording of address lists and link warnings, including names and hosts that a
// formatter could easily mangle.
TEST_F(ReaderLogicTest, AddressListsAndWarningsReadAsFixed)
{
    using Address = EmailAddress;
    // QString compares null and empty as equal, so this only asks for a list without text.
    EXPECT_EQ(ReaderTexts::format({}), QString());
    EXPECT_EQ(ReaderTexts::format({Address{.name = std::nullopt, .address = "a@x.se"}}), QStringLiteral("a@x.se"));
    // An empty name counts as no name, so the address stands alone without angle brackets.
    EXPECT_EQ(ReaderTexts::format({Address{.name = "", .address = "a@x.se"}}), QStringLiteral("a@x.se"));
    // A name of one blank is still a name and is not trimmed: the blank itself plus the separator
    // give two spaces before the bracket.
    EXPECT_EQ(ReaderTexts::format({Address{.name = " ", .address = "a@x.se"}}), QStringLiteral("  <a@x.se>"));
    // Quotation marks inside a name are neither escaped nor removed. The result is meant to be
    // read, not parsed again as an address header.
    EXPECT_EQ(ReaderTexts::format({Address{.name = "Åsa \"Å\" Berg", .address = "asa@x.se"},
                  Address{.name = std::nullopt, .address = "bo@y.se"}}),
        QStringLiteral("Åsa \"Å\" Berg <asa@x.se>, bo@y.se"));

    // Base case for the rest of the test; the variants below are copies with one field changed.
    const LinkWarning mismatch{.reason = LinkWarning::Reason::textMismatch,
        .url = "https://evil.example/",
        .actualHost = "evil.example",
        .shownHost = "bank.se"};
    EXPECT_EQ(ReaderTexts::warningMessage(mismatch),
        QStringLiteral("The link text shows bank.se, but the link leads to evil.example."));
    // Without a shown host the sentence keeps its form with nothing in that place, and the real
    // host is still named.
    LinkWarning unknownText = mismatch;
    unknownText.shownHost.reset();
    EXPECT_EQ(ReaderTexts::warningMessage(unknownText),
        QStringLiteral("The link text shows , but the link leads to evil.example."));
    // Only the real host: a shown host is never quoted for these.
    for (const LinkWarning::Reason reason : {LinkWarning::Reason::punycode, LinkWarning::Reason::ipAddress}) {
        // The copy keeps "bank.se" as its shown host on purpose. Otherwise its absence from the
        // text would prove nothing.
        LinkWarning other = mismatch;
        other.reason = reason;
        const QString text = ReaderTexts::warningMessage(other);
        EXPECT_TRUE(text.contains(QStringLiteral("evil.example"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("bank.se"))) << text.toStdString();
    }
    // A host that looks like a placeholder stays as written.
    LinkWarning percent = mismatch;
    // This guards against filling in the hosts one after the other. If "%2.example" were inserted
    // first, a second arg() call would find the "%2" inside it and put the real host there, giving
    // "evil.example.example". Both hosts have to be inserted in a single pass.
    percent.shownHost = "%2.example";
    EXPECT_TRUE(ReaderTexts::warningMessage(percent).contains(QStringLiteral("shows %2.example,")));
}

// The choice follows from four inputs: what was rendered, whether text is stored, how the download
// goes and how much of the body is there. HTML is shown when it was rendered, stored text comes
// next, and with neither the region explains why it is empty.
TEST_F(ReaderLogicTest, TheBodyRegionShowsWhatTheStateHas)
{
    using Content = BodyPresentation::Content;
    using Reason = ReaderBody::PlainReason;
    // The sanitised content is left empty, since the choice depends on the kind of body and not on
    // what is in it.
    const std::optional<ReaderBody> html = ReaderBody::html(SanitizedHTML{});
    const std::optional<ReaderBody> none;
    // Wrapped in an optional so that it fits the same column as "not rendered yet", which is an
    // empty optional.
    const auto plain = [](Reason reason) { return std::optional(ReaderBody::plain(reason)); };
    struct Case {
        const char* name;
        std::optional<ReaderBody> rendered;
        bool hasText;
        BodyLoad load;
        BodyState state;
        Content content;
    };
    // With text stored, only the unsafe reason changes the result, to the variant that tells of
    // the refusal. Without text the reason matters more: userChoice and unsafe give noPlainText,
    // while noHTML or nothing rendered gives notDownloaded, even if the state is full. A failed or
    // running download has its own content.
    const std::vector<Case> cases{
        {"html", html, true, BodyLoad::idle, BodyState::full, Content::html},
        {"text before rendering", none, true, BodyLoad::idle, BodyState::full, Content::plainText},
        {"text by choice", plain(Reason::userChoice), true, BodyLoad::idle, BodyState::full, Content::plainText},
        {"text without html", plain(Reason::noHTML), true, BodyLoad::idle, BodyState::full, Content::plainText},
        {"text after refusal", plain(Reason::unsafe), true, BodyLoad::idle, BodyState::full,
            Content::plainAfterRefusal},
        {"failed download", none, false, BodyLoad::failed, BodyState::none, Content::failed},
        {"downloading", none, false, BodyLoad::loading, BodyState::none, Content::loading},
        {"never downloaded", plain(Reason::noHTML), false, BodyLoad::idle, BodyState::none, Content::notDownloaded},
        {"not yet rendered", none, false, BodyLoad::idle, BodyState::full, Content::notDownloaded},
        {"plain asked, none stored", plain(Reason::userChoice), false, BodyLoad::idle, BodyState::full,
            Content::noPlainText},
        {"refused, no text", plain(Reason::unsafe), false, BodyLoad::idle, BodyState::partial, Content::noPlainText},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BodyPresentation::choose(c.rendered, c.hasText, c.load, c.state), c.content) << c.name;
    }
    // The two empty cases must not read alike, because one says that there is no text to show and
    // the other that nothing was fetched.
    EXPECT_NE(BodyPresentation::text(Content::noPlainText), BodyPresentation::text(Content::notDownloaded));
    // HTML is drawn by the view itself, so there is no message to put in its place.
    EXPECT_TRUE(BodyPresentation::text(Content::html).isEmpty());
}

// The banner is worked out from the counts of the sanitised result, the permission in force, the
// sender's address and the locale. Once something is allowed, the permission decides status and
// controls, and the counts of remote resources no longer show there.
TEST_F(ReaderLogicTest, ThePrivacyBannerSaysWhatWasBlockedAndWhatIsAllowed)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The tracker hosts are present whatever the counts are. The hidden banner below therefore
    // shows that the counts, not the list of hosts, make it appear.
    const auto result = [](std::int64_t trackers, std::int64_t remote) {
        return SanitizedHTML{
            .trackersBlocked = trackers, .remoteBlocked = remote, .trackerHosts = {"t.example", "p.example"}};
    };
    using Controls = PrivacyBannerContent::Controls;
    // The four levels of permission: nothing allowed, this message only, a rule for the sender,
    // and a rule for a whole domain. A domain rule also has bySender set, so domain is what tells
    // the last two apart.
    const ImagePermission blocked{};
    const ImagePermission shown{.allowed = true, .bySender = false, .domain = {}};
    const ImagePermission bySender{.allowed = true, .bySender = true, .domain = {}};
    const ImagePermission byDomain{.allowed = true, .bySender = true, .domain = "news.example"};

    EXPECT_FALSE(PrivacyBannerContent::make(result(0, 0), blocked, "a@b.se", english).visible);

    // Blocked trackers alone make the banner visible but give neither status nor controls, as
    // there is no remote resource that the reader could choose to show.
    const PrivacyBannerContent one = PrivacyBannerContent::make(result(1, 0), blocked, "a@b.se", english);
    EXPECT_TRUE(one.visible);
    EXPECT_EQ(one.trackers, QStringLiteral("1 tracker blocked"));
    EXPECT_EQ(one.trackerHosts, QStringLiteral("t.example, p.example"));
    EXPECT_TRUE(one.status.isEmpty());
    EXPECT_EQ(one.controls, Controls::none);

    const PrivacyBannerContent many
        = PrivacyBannerContent::make(result(1234, 1), blocked, "odd@x@News.Example", english);
    EXPECT_EQ(many.trackers, QStringLiteral("1,234 trackers blocked"));
    EXPECT_EQ(many.status, QStringLiteral("1 remote resource blocked"));
    EXPECT_EQ(many.controls, Controls::showOrAlways);
    EXPECT_EQ(many.alwaysSender, QStringLiteral("Always from odd@x@News.Example"));
    EXPECT_EQ(many.alwaysDomain, QStringLiteral("Always from everyone at News.Example"));
    // An address without @ has no domain, so the offer for everyone there is left empty.
    EXPECT_TRUE(PrivacyBannerContent::make(result(0, 2), blocked, "postmaster", english).alwaysDomain.isEmpty());
    EXPECT_EQ(PrivacyBannerContent::make(result(0, 2), blocked, "odd@", english).alwaysDomain,
        QStringLiteral("Always from everyone at "));

    // Only an allowance, nothing blocked: shield, status and, for a rule, the stop button.
    const PrivacyBannerContent rule = PrivacyBannerContent::make(result(0, 0), bySender, "a@b.se", english);
    EXPECT_TRUE(rule.visible);
    EXPECT_EQ(rule.status, QStringLiteral("Remote content is allowed for this sender"));
    EXPECT_EQ(rule.controls, Controls::stopSender);
    // A domain rule says how far it reaches.
    const PrivacyBannerContent domain = PrivacyBannerContent::make(result(3, 5), byDomain, "a@news.example", english);
    // Five blocked resources are counted here, yet the status speaks of the rule. The stop control
    // is the same as for a rule on a single sender.
    EXPECT_EQ(domain.status, QStringLiteral("Remote content is allowed for everyone at news.example"));
    EXPECT_EQ(domain.controls, Controls::stopSender);
    // Shown for this message: no controls, even with counted resources.
    const PrivacyBannerContent message = PrivacyBannerContent::make(result(0, 4), shown, "a@b.se", english);
    EXPECT_EQ(message.status, QStringLiteral("Remote content is shown for this message"));
    EXPECT_EQ(message.controls, Controls::none);

    // No warnings means no banner; 1 and 3 check the singular and plural sentences.
    EXPECT_FALSE(LinkWarningBannerContent::make(0, english).visible);
    EXPECT_EQ(
        LinkWarningBannerContent::make(1, english).title, QStringLiteral("1 link in this message looks deceptive"));
    EXPECT_EQ(
        LinkWarningBannerContent::make(3, english).title, QStringLiteral("3 links in this message look deceptive"));
}

// The button depends on two counts, the attachments of the message and those of the whole thread.
// The thread is offered only if it holds more than the message does, and saving all is offered
// only from two files up.
TEST_F(ReaderLogicTest, SaveAllOffersWhatTheMessageAndItsThreadAdd)
{
    const QLocale english(QLocale::English);
    using Control = SaveAllContent::Control;
    // A row with Control::none expects an empty label.
    struct Case {
        int message;
        int thread;
        Control control;
        QString label;
    };
    // Traced: 1 and 3 offer only the thread, since a single file in the message needs no button
    // for all. 4 and 4 offer only the message, since the thread adds nothing. 2 and 5 make both
    // worth offering, hence a menu.
    const std::vector<Case> cases{
        {0, 0, Control::none, {}},
        {1, 1, Control::none, {}},
        {0, 1, Control::none, {}},
        {1, 3, Control::thread, QStringLiteral("Save All 3 in Conversation")},
        {4, 4, Control::count, QStringLiteral("Save All 4")},
        {4, 2, Control::count, QStringLiteral("Save All 4")},
        {2, 5, Control::menu, QStringLiteral("Save All")},
    };
    for (const Case& c : cases) {
        const SaveAllContent content = SaveAllContent::make(c.message, c.thread, english);
        EXPECT_EQ(content.control, c.control) << c.message << "/" << c.thread;
        EXPECT_EQ(content.label, c.label) << c.message << "/" << c.thread;
    }
    // The menu's own label carries no number, because its two entries name different ones.
    const SaveAllContent menu = SaveAllContent::make(2, 5, english);
    EXPECT_EQ(menu.messageEntry, QStringLiteral("Save 2 from This Message"));
    EXPECT_EQ(menu.threadEntry, QStringLiteral("Save All 5 in Conversation"));
}

// A chip shows the name the file would be saved under, and the risk is judged from that name too,
// so that the name as sent cannot hide what the file is.
TEST_F(ReaderLogicTest, AChipShowsTheSavedNameAndMarksWhatCouldRunCode)
{
    const QLocale english(QLocale::English);
    // Only name, type and size vary between the cases; the identifiers are fixed filler.
    const auto chip = [&](std::string filename, std::string mimeType, std::int64_t size) {
        return AttachmentChipContent::make(Attachment{.id = 1,
                                               .messageId = 1,
                                               .partId = "2",
                                               .filename = std::move(filename),
                                               .mimeType = std::move(mimeType),
                                               .size = size},
            english);
    };
    const AttachmentChipContent offer = chip("Offert 2027.pdf", "application/pdf", 182400);
    EXPECT_EQ(offer.name, QStringLiteral("Offert 2027.pdf"));
    // Sizes use decimal units: 182400 bytes divided by 1000 gives 182.4 kB.
    EXPECT_EQ(offer.size, QStringLiteral("182.4 kB"));
    EXPECT_FALSE(offer.risky);
    EXPECT_EQ(offer.help, QStringLiteral("Preview"));
    // A size of zero shows no size at all instead of "0".
    EXPECT_TRUE(chip("empty.txt", "text/plain", 0).size.isEmpty());

    // The name is an encoded word as used in mail headers and must be decoded before it is judged.
    // The type application/octet-stream says nothing about risk, so the mark here has to come from
    // the decoded ending .exe.
    const AttachmentChipContent encoded = chip("=?utf-8?b?aW52b2ljZS5leGU=?=", "application/octet-stream", 10);
    EXPECT_EQ(encoded.name, QStringLiteral("invoice.exe"));
    EXPECT_TRUE(encoded.risky);
    EXPECT_EQ(
        encoded.help, QStringLiteral("This kind of file can run programs. Open it only if you trust the sender."));
    // The opposite case: the name has no ending, and the type supplies both the added .exe and the
    // risk.
    const AttachmentChipContent program = chip("update", "application/x-msdownload", 10);
    EXPECT_EQ(program.name, QStringLiteral("update.exe"));
    EXPECT_TRUE(program.risky);
    // Only the last ending counts, so .pdf in the middle of the name does not make it harmless.
    EXPECT_TRUE(chip("faktura.pdf.app", "application/octet-stream", 10).risky);
}

// The result tells three cases apart: no switch gives nullopt, a switch without a value gives an
// empty string, and otherwise the text after the prefix is returned.
TEST_F(ReaderLogicTest, ADiagnosticSwitchIsTheFirstArgumentWithItsPrefix)
{
    // The prefix ends with the equals sign. That is why "--reader-selftest" alone and
    // "--reader-selftestX=/a" are both no match.
    const QString prefix = QLatin1String(DiagnosticSwitches::readerSelfTest);
    EXPECT_EQ(DiagnosticSwitches::value({QStringLiteral("corvane")}, prefix), std::nullopt);
    EXPECT_EQ(DiagnosticSwitches::value({QStringLiteral("corvane"), QStringLiteral("--reader-selftest")}, prefix),
        std::nullopt);
    EXPECT_EQ(DiagnosticSwitches::value({QStringLiteral("corvane"), QStringLiteral("--reader-selftestX=/a")}, prefix),
        std::nullopt);
    // When the switch is repeated the first one wins.
    EXPECT_EQ(DiagnosticSwitches::value({QStringLiteral("corvane"), QStringLiteral("--reader-selftest=/a"),
                                            QStringLiteral("--reader-selftest=/b")},
                  prefix),
        QStringLiteral("/a"));
    // The switch is the first element here, so the search does not skip that position as a program
    // name.
    EXPECT_EQ(DiagnosticSwitches::value({QStringLiteral("--reader-selftest=")}, prefix), QString());
}

// Fixes which entries of a folder count as fixtures and in which order. The self-test's rows
// follow that order, so it has to be the same on every machine.
TEST_F(ReaderLogicTest, FixturesAreTheLowerCaseHTMLFilesInNameOrder)
{
    testing::TemporaryDirectory folder;
    // Near misses stand beside the real ones: capital letters, .htm and a further .txt ending are
    // left out, while a leading dot does not exclude a file.
    for (const char* name : {"10-a.html", "02-b.html", "zz.html", "c.HTML", "d.htm", ".hidden.html", "e.html.txt"}) {
        // The temporary stream closes at the end of the statement, so each file is on disk before
        // the folder is listed.
        std::ofstream(folder.path() / name) << "x";
    }
    // A directory with a fitting name must not be taken for a fixture.
    std::filesystem::create_directory(folder.path() / "dir.html");
    QStringList names;
    for (const QString& file : ReaderSelfTestFixtures::fixtureFiles(QString::fromStdString(folder.path().string()))) {
        names.append(QFileInfo(file).fileName());
    }
    // Names sort by character: the dot before digits, digits before letters, and "02" before "10"
    // thanks to its leading zero.
    EXPECT_EQ(names,
        (QStringList{QStringLiteral(".hidden.html"), QStringLiteral("02-b.html"), QStringLiteral("10-a.html"),
            QStringLiteral("zz.html")}));
    // A folder that does not exist gives an empty list, the same as one without fixtures, so a
    // caller cannot tell them apart from the result.
    EXPECT_TRUE(ReaderSelfTestFixtures::fixtureFiles(QStringLiteral("/nonexistent/folder")).isEmpty());
}

// {{PROBE}} stands for the probe's whole base address and {{PROBEHOST}} for host and port only,
// for fixtures that write the scheme themselves.
TEST_F(ReaderLogicTest, PlaceholdersPointAtTheProbe)
{
    using ReaderSelfTestFixtures::fill;
    using ReaderSelfTestFixtures::probeHost;
    // The port stays part of the host text; without it links built from {{PROBEHOST}} would miss
    // the probe.
    EXPECT_EQ(probeHost(QStringLiteral("http://127.0.0.1:8123")), QStringLiteral("127.0.0.1:8123"));
    EXPECT_EQ(probeHost(QStringLiteral("http://probe.example/base")), QStringLiteral("probe.example"));
    // Text without a host gives an empty string, and so does an address such as mailto that has
    // none.
    EXPECT_EQ(probeHost(QStringLiteral("not a url")), QString());
    EXPECT_EQ(probeHost(QStringLiteral("mailto:x@y")), QString());
    EXPECT_EQ(fill(QStringLiteral("<img src=\"{{PROBE}}/a\"><a href=\"http://{{PROBEHOST}}/b\">"),
                  QStringLiteral("http://127.0.0.1:8123")),
        QStringLiteral("<img src=\"http://127.0.0.1:8123/a\"><a href=\"http://127.0.0.1:8123/b\">"));
    // The base is put in as given, without being checked, while the host placeholder becomes
    // empty.
    EXPECT_EQ(
        fill(QStringLiteral("{{PROBE}}|{{PROBEHOST}}"), QStringLiteral("not a url")), QStringLiteral("not a url|"));
    // The canary still contains the placeholder, so it has to pass through fill like the fixture
    // files before it can reach the probe.
    EXPECT_TRUE(ReaderSelfTestFixtures::canaryText().contains(QStringLiteral("{{PROBE}}/xss/canary-fetch")));
}

// Three rows stand for the three outcomes: a raw load, a load the sanitiser refused and a
// sanitised one. Values that do not apply are left out of the JSON, not written as zero or null.
TEST_F(ReaderLogicTest, AReportRowListsItsKeysSortedAndLeavesOutAbsentOnes)
{
    ReaderSelfTestRow raw{.fixture = QStringLiteral("canary"), .mode = ReaderSelfTestRow::Mode::raw, .loaded = true};
    raw.blockedNavigations = QStringList{QStringLiteral("new-window:https://x.example/")};
    ReaderSelfTestRow refused{.fixture = QStringLiteral("big"), .mode = ReaderSelfTestRow::Mode::allowed};
    refused.sanitizeError = QStringLiteral("tooLarge");
    refused.milliseconds = 12;
    ReaderSelfTestRow sanitized{.fixture = QStringLiteral("a"), .mode = ReaderSelfTestRow::Mode::blocked};
    sanitized.trackers = 2;
    // Zero is a real result here and must not be taken for a missing one. The check below reads it
    // with toInt(-1), which would give -1 if the key were absent.
    sanitized.remoteBlocked = 0;
    sanitized.linkWarnings = 1;
    sanitized.colorMode = QStringLiteral("adaptive");

    // QJsonObject returns its keys sorted. javaScriptRan and milliseconds appear although they
    // were not set, whereas the sanitiser's counters do not.
    EXPECT_EQ(raw.toJSON().keys(),
        (QStringList{QStringLiteral("blockedNavigations"), QStringLiteral("fixture"), QStringLiteral("javaScriptRan"),
            QStringLiteral("loaded"), QStringLiteral("milliseconds"), QStringLiteral("mode")}));
    EXPECT_EQ(refused.toJSON().value(QStringLiteral("sanitizeError")).toString(), QStringLiteral("tooLarge"));
    EXPECT_FALSE(refused.toJSON().contains(QStringLiteral("trackers")));
    // Ten is the six keys of the raw row plus the four values set above, so a field added to the
    // JSON shows up here as well.
    EXPECT_EQ(sanitized.toJSON().keys().size(), 10);
    EXPECT_EQ(sanitized.toJSON().value(QStringLiteral("remoteBlocked")).toInt(-1), 0);

    const QJsonDocument report = QJsonDocument::fromJson(ReaderSelfTestRow::report({raw, refused, sanitized}));
    // Fatal on failure, because the lines after it index into the array.
    ASSERT_TRUE(report.isArray());
    // Index 1 is the refused row: the report keeps the order in which the rows were given.
    EXPECT_EQ(report.array().at(1).toObject().value(QStringLiteral("mode")).toString(), QStringLiteral("allowed"));
    EXPECT_EQ(report.array().at(0).toObject().value(QStringLiteral("blockedNavigations")).toArray().at(0).toString(),
        QStringLiteral("new-window:https://x.example/"));
}

}  // namespace
}  // namespace corvane

// The reader's web view on a real display (Xvfb): what it loads and refuses, where clicks go, how
// it serves inline parts and large documents; the link opener; the banners and the attachment
// strip; and screenshots of a message with its banners for a person to look at.
#include "LargeNewsletter.h"
#include "Privacy/HTMLSanitizer.h"
#include "QtEventLoop.h"
#include "Screenshot.h"
#include "Views/DesignTokens.h"
#include "Views/Reader/AttachmentChip.h"
#include "Views/Reader/AttachmentStrip.h"
#include "Views/Reader/CIDSchemeHandler.h"
#include "Views/Reader/LinkOpener.h"
#include "Views/Reader/LinkWarningBanner.h"
#include "Views/Reader/MailWebPage.h"
#include "Views/Reader/MailWebView.h"
#include "Views/Reader/PrivacyBanner.h"
#include "Views/Reader/RemoteLoadBlocker.h"
#include "Views/Reader/SecureMailWebView.h"
#include "WebPageInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleFactory>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineScript>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using testing::click;
using testing::evaluate;
using testing::processEventsUntil;
using testing::waitForLoad;
using namespace std::chrono_literals;

// A loopback HTTP server that records the path of every request and answers each with a pixel.
class RequestLog : public QObject {
public:
    // Port 0 lets the system pick a free port, which base() then reads. The server works through
    // signals in the test's own thread, so requests are answered only while events are being
    // processed, and paths_ needs no lock.
    RequestLog()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied each time.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request line such as "GET /image.png HTTP/1.1" splits into three parts, of
                    // which the second is the path. A line without a second part is recorded as an
                    // empty string, so it still counts as a request.
                    const QList<QByteArray> requestLine = socket->readLine().trimmed().split(' ');
                    paths_.append(requestLine.size() > 1 ? QString::fromLatin1(requestLine[1]) : QString());
                    socket->readAll();
                    // The answer has no body. What matters to the tests is that a request arrived,
                    // not what the page makes of the reply.
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
                // nextPendingConnection() gives sockets owned by the server; deleting each one
                // once it disconnects keeps them from piling up until the server goes.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    const QStringList& paths() const { return paths_; }

private:
    QTcpServer server_;
    // Paths in the order they arrived, with repeats kept.
    QStringList paths_;
};

// Loads into a view; the loader records the inline parts asked for.
class WebViewTest : public ::testing::Test {
protected:
    // Returns before the page has loaded, so callers follow it with waitForLoad(). The view is
    // really shown, at a fixed size, because clicks and visibility are tested on it; the caller
    // owns it.
    static std::unique_ptr<SecureMailWebView> show(SecureMailWebView::Content content)
    {
        auto view = std::make_unique<SecureMailWebView>(std::move(content));
        view->resize(760, 600);
        view->show();
        return view;
    }

    // The inline parts the views asked for, and what they answered.
    InlineImageLoader loader()
    {
        // Replies before it returns, with nullopt for an id that is not in parts. The id is
        // recorded first, so unknown ids show up in askedFor too. The lambda holds the fixture,
        // which outlives the views that the tests keep as local variables.
        return [this](const QString& contentId, const std::function<void(std::optional<InlineImage>)>& reply) {
            askedFor.append(contentId);
            const auto found = parts.find(contentId);
            reply(found == parts.end() ? std::nullopt : std::optional(found->second));
        };
    }

    QStringList askedFor;
    // The parts that exist, by content id. A test fills this before its view asks for them.
    std::map<QString, InlineImage> parts;
};

// The same image bytes are served under several declared types, so a difference in the result
// comes from the type and not from the data.
const QByteArray redPixel = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==");

TEST_F(WebViewTest, NoPageScriptRunsAndInlinePartsServeOnlyImageTypes)
{
    // Two entries should be served, one of them with its type in capitals. The SVG is a
    // well-formed image with a width of 9, and the last is the same PNG labelled as text/html;
    // both must be refused because of their type.
    parts = {
        {QStringLiteral("logo@mail"), InlineImage{redPixel, QStringLiteral("image/png")}},
        {QStringLiteral("caps@mail"), InlineImage{redPixel, QStringLiteral("IMAGE/PNG")}},
        {QStringLiteral("vector@mail"),
            InlineImage{QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='9' height='9'/>"),
                QStringLiteral("image/svg+xml")}},
        {QStringLiteral("page@mail"), InlineImage{redPixel, QStringLiteral("text/html")}},
    };
    // Written as a hostile page, not sanitised: the view's own defences are what is tested.
    const QString html
        = QStringLiteral("<html><body>"
                         "<script>document.documentElement.setAttribute('data-js','ran');window.open('about:blank');"
                         "document.documentElement.requestFullscreen();</script>"
                         "<img id=logo src='corvane-cid:logo%40mail'><img id=caps src='corvane-cid:caps%40mail'>"
                         "<img id=vector src='corvane-cid:vector%40mail'><img id=page src='corvane-cid:page%40mail'>"
                         "<img id=unknown src='corvane-cid:nobody%40mail'><img id=empty src='corvane-cid:'>"
                         "<img src=x onerror=\"document.documentElement.setAttribute('data-js','onerror')\">"
                         "<p id=text>still here</p></body></html>");
    const auto view = show({.html = html, .blockRemote = true, .loadInlineImage = loader(), .openLink = {}});
    ASSERT_TRUE(waitForLoad(*view->webView()));
    // Index 5 is the sixth image, the one with the empty address and the last to use the inline
    // scheme. complete is also true for an image that failed, so refused parts do not hang the
    // wait.
    ASSERT_TRUE(processEventsUntil(
        [&] { return evaluate(*view->webView(), QStringLiteral("document.images[5].complete")).toBool(); }));

    // The page's script and its onerror handler would both set data-js. A null result means the
    // attribute was never set, so neither of them ran.
    EXPECT_TRUE(
        evaluate(*view->webView(), QStringLiteral("document.documentElement.getAttribute('data-js')")).isNull());
    // Getting the text back shows that evaluate() does work on this page, so the null above is not
    // just the result of a call that failed.
    EXPECT_EQ(evaluate(*view->webView(), QStringLiteral("document.getElementById('text').textContent")).toString(),
        QStringLiteral("still here"));
    // naturalWidth is 0 for an image that did not load, which tells a refused part from a served
    // one.
    const auto width = [&](const char* id) {
        return evaluate(
            *view->webView(), QStringLiteral("document.getElementById('%1').naturalWidth").arg(QLatin1String(id)))
            .toInt();
    };
    EXPECT_EQ(width("logo"), 1);
    EXPECT_EQ(width("caps"), 1);
    // The picture itself is 9 wide, so 0 means that it was refused, not that it was empty.
    EXPECT_EQ(width("vector"), 0);
    EXPECT_EQ(width("page"), 0);
    EXPECT_EQ(width("unknown"), 0);
    // Escapes decoded; the empty address asks with the empty id.
    EXPECT_TRUE(askedFor.contains(QStringLiteral("logo@mail")));
    // An id without a part is still passed to the loader; it is the loader's nullopt that leaves
    // the image blank.
    EXPECT_TRUE(askedFor.contains(QStringLiteral("nobody@mail")));
}

TEST_F(WebViewTest, ALargeNewsletterIsShownToItsLastWords)
{
    const SanitizedHTML sanitized = HTMLSanitizer::sanitize(testing::largeNewsletter(), false);
    // Past what setHtml takes.
    ASSERT_GT(sanitized.html.size(), 2'000'000U);
    const auto view = show({.html = QString::fromStdString(sanitized.html),
        .blockRemote = true,
        .loadInlineImage = loader(),
        .openLink = {}});
    ASSERT_TRUE(waitForLoad(*view->webView()));
    // The element with the id "end" closes the newsletter, so finding its text intact shows that
    // the document was not cut short. The expected text is built from pointer and length, so it
    // need not end in a zero byte.
    EXPECT_EQ(evaluate(*view->webView(), QStringLiteral("document.getElementById('end').textContent")).toString(),
        QString::fromUtf8(
            testing::largeNewsletterEnd.data(), static_cast<qsizetype>(testing::largeNewsletterEnd.size())));
}

// A large document reaches the page in pieces: a shown view is held back until the document has
// been read, not until its images have loaded, and a view its owner hid stays hidden.
TEST_F(WebViewTest, AViewIsHeldUntilItsDocumentIsReadNotUntilItsImages)
{
    // Keeps the replies without calling them, which leaves an image loading for as long as the
    // test wants. It is declared before the view, so it outlives the loader that writes to it.
    std::vector<std::function<void(std::optional<InlineImage>)>> unanswered;
    const auto view = show({.html = QStringLiteral("<p>first</p>"),
        .blockRemote = true,
        .loadInlineImage = [&](const QString&,
                               const std::function<void(std::optional<InlineImage>)>& reply) { unanswered.push_back(reply); },
        .openLink = {}});
    MailWebView& web = *view->webView();
    ASSERT_TRUE(waitForLoad(web));
    ASSERT_TRUE(processEventsUntil([&] { return web.isVisible(); }));

    bool finished = false;
    // Connected after the first document has loaded, so finished speaks of the second one only.
    QObject::connect(web.page(), &QWebEnginePage::loadFinished, &web, [&finished] { finished = true; });
    view->update(QStringLiteral("<p id=second>second</p><img src='corvane-cid:slow%40mail'>"), {});
    // The view has to be hidden by the time update() returns, so this is read with no events run
    // in between.
    EXPECT_FALSE(web.isVisible());
    ASSERT_TRUE(processEventsUntil([&] { return web.isVisible(); }, 20s));
    // The image has had no answer yet, so the page cannot have finished loading. The view came
    // back because the document had been read.
    EXPECT_FALSE(finished);
    // The image's request and the document's end reach the view by separate paths, in either order.
    ASSERT_TRUE(processEventsUntil([&] { return !unanswered.empty(); }, 20s));
    EXPECT_EQ(unanswered.size(), 1U);
    EXPECT_FALSE(finished);
    EXPECT_EQ(evaluate(web, QStringLiteral("document.getElementById('second').textContent")).toString(),
        QStringLiteral("second"));
    // nullopt settles the image as failed. That was the last thing the page waited for, so
    // loadFinished follows.
    unanswered.front()(std::nullopt);
    ASSERT_TRUE(processEventsUntil([&] { return finished; }, 20s));

    // From here the owner has hidden the view, so the end of the next document must not bring it
    // back.
    web.hide();
    view->update(QStringLiteral("<p>third</p>"), {});
    ASSERT_TRUE(waitForLoad(web));
    // Leaves time for a late show() to happen; without the pause the check could pass too early.
    QTest::qWait(100);
    EXPECT_FALSE(web.isVisible());
}

TEST_F(WebViewTest, RemoteLoadsStopAtTheViewUnlessImagesAreAllowed)
{
    // Stands in for the remote host. Its address is put in place of each %1 in the page, so a
    // style sheet, a font, a background, an image, a frame and a video would all ask here if they
    // were let through.
    RequestLog probe;
    // Not sanitised, so no content-security policy helps.
    const QString html = QStringLiteral("<html><head><link rel=stylesheet href='%1/style.css'>"
                                        "<style>@font-face{font-family:F;src:url(%1/font.woff2)} body{font-family:F}"
                                        " div{background:url(%1/background.png)}</style></head><body>"
                                        "<div>text</div><img src='%1/image.png'>"
                                        "<iframe src='%1/frame'></iframe><video src='%1/video.mp4' autoplay></video>"
                                        "<img src='ftp://127.0.0.1/ftp.png'></body></html>")
                             .arg(probe.base());

    {
        // The inner scope destroys this view before the second one is made, so its requests cannot
        // be mixed up with those of the view that allows images.
        const auto blocked = show({.html = html, .blockRemote = true, .loadInlineImage = loader(), .openLink = {}});
        ASSERT_TRUE(waitForLoad(*blocked->webView()));
        // That nothing was asked for can only be shown by waiting a while; the load signal alone
        // may come before a late request.
        QTest::qWait(500);
        EXPECT_EQ(probe.paths(), QStringList());
    }
    const auto allowed = show({.html = html, .blockRemote = false, .loadInlineImage = loader(), .openLink = {}});
    ASSERT_TRUE(waitForLoad(*allowed->webView()));
    // This also proves that the server does record requests, which gives the empty list above its
    // meaning.
    ASSERT_TRUE(processEventsUntil([&] { return probe.paths().contains(QStringLiteral("/image.png")); }));
    QTest::qWait(500);
    // Allowing images allows nothing else: the style sheet, font, frame and video paths would each
    // fail here. The background may be in the list but is not required.
    for (const QString& path : probe.paths()) {
        EXPECT_TRUE(path == QStringLiteral("/image.png") || path == QStringLiteral("/background.png"))
            << path.toStdString();
    }
}

TEST_F(WebViewTest, ClickedLinksGoToTheHandlerAndTheViewStaysOnTheMessage)
{
    // The ids match the selectors in the cases below. The zero margin and the large text keep the
    // links easy to hit.
    const QString html = QStringLiteral("<html><body style='margin:0;font-size:20px'>"
                                        "<p><a id=https href='https://example.com/a'>https</a></p>"
                                        "<p><a id=mailto href='MAILTO:ann@example.com'>mailto</a></p>"
                                        "<p><a id=script href='javascript:document.body.textContent=1'>script</a></p>"
                                        "<p><a id=file href='file:///etc/passwd'>file</a></p>"
                                        "<p><a id=ftp href='ftp://example.com/f'>ftp</a></p>"
                                        "<p><a id=blank href='https://example.com/new' target=_blank>new window</a></p>"
                                        "<form action='https://example.com/form'><button id=submit>send</button></form>"
                                        "</body></html>");
    QList<QUrl> opened;
    const auto view
        = show({.html = html, .blockRemote = true, .loadInlineImage = loader(), .openLink = [&opened](const QUrl& url) {
                    opened.append(url);
                }});
    MailWebView& web = *view->webView();
    ASSERT_TRUE(waitForLoad(web));
    // Taken after the load, as the address the view has to keep through every click.
    const QUrl document = web.url();
    QStringList refused;
    // The list grows through the whole test and is not cleared between cases, because the check
    // after the loop reads it.
    QObject::connect(web.mailPage(), &MailWebPage::navigationRefused, &web,
        [&refused](const QString& what) { refused.append(what); });

    struct Case {
        const char* selector;
        // The address that must reach the handler, or nullopt when the click must open nothing.
        std::optional<QUrl> opens;
    };
    const std::vector<Case> cases{
        {"#https", QUrl(QStringLiteral("https://example.com/a"))},
        {"#mailto", QUrl(QStringLiteral("mailto:ann@example.com"))},
        {"#script", std::nullopt},
        {"#file", std::nullopt},
        {"#ftp", std::nullopt},
        {"#blank", QUrl(QStringLiteral("https://example.com/new"))},
        {"#submit", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        opened.clear();
        // Since refused keeps growing, a new refusal is recognised by the list being longer than
        // it was before the click.
        const qsizetype refusedBefore = refused.size();
        click(web, QString::fromLatin1(c.selector));
        if (c.opens) {
            ASSERT_TRUE(processEventsUntil([&] { return !opened.isEmpty(); }));
            // Waits a little more after the first address, so that a click handled twice would
            // show up as two entries.
            QTest::qWait(200);
            EXPECT_EQ(opened, QList<QUrl>{*c.opens});
        } else {
            // The click ends in a refusal or in nothing at all; either way nothing is opened.
            processEventsUntil([&] { return refused.size() > refusedBefore; }, 1500ms);
            EXPECT_TRUE(opened.isEmpty());
        }
        // Checked after each case, opened or not: a followed link would change the address, and a
        // new window would add a second top-level widget.
        EXPECT_EQ(web.url(), document);
        EXPECT_EQ(QApplication::topLevelWidgets().size(), 1);
    }
    // A link with target=_blank leaves two traces: the new window is refused, and its address
    // still goes to the handler.
    EXPECT_TRUE(refused.contains(QStringLiteral("new-window:https://example.com/new")));
    EXPECT_FALSE(evaluate(web, QStringLiteral("document.body.textContent")).toString().isEmpty());
}

TEST_F(WebViewTest, TheSameHTMLNeverReloadsAndANewHandlerTakesTheNextClick)
{
    const QString html = QStringLiteral("<a id=link href='https://example.com/' style='font-size:40px'>link</a>");
    QList<QUrl> first;
    QList<QUrl> second;
    // The counter is connected only after the first load, so it counts what the updates cause.
    int loads = 0;
    const auto view
        = show({.html = html, .blockRemote = true, .loadInlineImage = loader(), .openLink = [&first](const QUrl& url) {
                    first.append(url);
                }});
    ASSERT_TRUE(waitForLoad(*view->webView()));
    QObject::connect(view->webView()->page(), &QWebEnginePage::loadStarted, view.get(), [&loads] { ++loads; });

    // The html is unchanged, so this call has just the handler to replace. The pause gives an
    // unwanted reload time to start.
    view->update(html, [&second](const QUrl& url) { second.append(url); });
    QTest::qWait(300);
    EXPECT_EQ(loads, 0);
    click(*view->webView(), QStringLiteral("#link"));
    ASSERT_TRUE(processEventsUntil([&] { return !second.isEmpty(); }));
    // The click went to the new handler alone; the old one must not be called as well.
    EXPECT_TRUE(first.isEmpty());

    // The counterpart of the check above: changed html has to load, and exactly once.
    view->update(QStringLiteral("<p id=other>other</p>"), [](const QUrl&) {});
    ASSERT_TRUE(waitForLoad(*view->webView()));
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(evaluate(*view->webView(), QStringLiteral("document.getElementById('other').textContent")).toString(),
        QStringLiteral("other"));
}

TEST_F(WebViewTest, AViewWithoutItsGuardShowsNothing)
{
    int loads = 0;
    // Declared before the view that holds a pointer to it, so it is destroyed after the view.
    CIDSchemeHandler inlineParts(loader());
    // The null stands where other views get their RemoteLoadBlocker. Without one the view must
    // report itself unguarded, and showDocument() must return false without starting a load.
    MailWebView view(nullptr, &inlineParts);
    view.show();
    QObject::connect(view.page(), &QWebEnginePage::loadStarted, &view, [&loads] { ++loads; });
    EXPECT_FALSE(view.isGuarded());
    EXPECT_FALSE(view.showDocument(QStringLiteral("<p>secret</p>")));
    QTest::qWait(300);
    EXPECT_EQ(loads, 0);
}

TEST_F(WebViewTest, TheContextMenuOffersNeitherNavigationNorDownloads)
{
    CIDSchemeHandler inlineParts(loader());
    MailWebView view(RemoteLoadBlocker::shared(false), &inlineParts);
    QMenu menu;
    // Puts the page's action for each WebAction in the menu, so trim() meets a fuller menu than a
    // real click would give.
    for (int action = 0; action < QWebEnginePage::WebActionCount; ++action) {
        menu.addAction(view.page()->action(static_cast<QWebEnginePage::WebAction>(action)));
    }
    view.trim(menu);
    const QList<QAction*> left = menu.actions();
    // Checks trim() against the page's own list. An empty list would pass this loop, which is why
    // the last loop names actions that have to be in it.
    for (const QWebEnginePage::WebAction removed : MailWebPage::removedActions()) {
        EXPECT_FALSE(left.contains(view.page()->action(removed))) << removed;
    }
    // The useful entries have to survive, so a trim() that simply emptied the menu would fail
    // here.
    for (const QWebEnginePage::WebAction kept :
        {QWebEnginePage::Copy, QWebEnginePage::CopyImageToClipboard, QWebEnginePage::SelectAll}) {
        EXPECT_TRUE(left.contains(view.page()->action(kept))) << kept;
    }
    for (const QWebEnginePage::WebAction action :
        {QWebEnginePage::OpenLinkInNewWindow, QWebEnginePage::DownloadImageToDisk, QWebEnginePage::ViewSource,
            QWebEnginePage::SavePage, QWebEnginePage::Back, QWebEnginePage::InspectElement}) {
        EXPECT_TRUE(MailWebPage::isRemoved(action)) << action;
    }
}

TEST(CIDAddresses, TheContentIdIsTheDecodedRestOfTheAddress)
{
    // Escapes are decoded as UTF-8: %C3%A5 becomes "å" and %2F becomes "/". A broken escape, such
    // as %zz or a %4 cut short, makes the whole id empty rather than leaving a half-decoded one.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"corvane-cid:logo%40mail", "logo@mail"},
        {"corvane-cid:logo@mail", "logo@mail"},
        {"corvane-cid:%C3%A5%2F1", "å/1"},
        {"corvane-cid:", ""},
        {"corvane-cid:bad%zzescape", ""},
        {"corvane-cid:half%4", ""},
    };
    for (const auto& [address, contentId] : cases) {
        EXPECT_EQ(CIDSchemeHandler::contentId(QString::fromUtf8(address)), QString::fromUtf8(contentId)) << address;
    }
    // Types are compared without regard to case.
    EXPECT_TRUE(CIDSchemeHandler::serves(QStringLiteral("Image/JPEG")));
    EXPECT_FALSE(CIDSchemeHandler::serves(QStringLiteral("image/svg+xml")));
    // Pins the number of types served, so adding one calls for a deliberate change here.
    EXPECT_EQ(CIDSchemeHandler::allowedTypes().size(), 8);
}

TEST(LinkOpening, OnlyWebAndMailLinksReachTheDesktop)
{
    QList<QUrl> handedOver;
    // The function takes the place of the desktop and reports success, so nothing is really opened
    // while the test runs.
    const LinkOpener opener([&handedOver](const QUrl& url) {
        handedOver.append(url);
        return true;
    });
    struct Case {
        const char* url;
        const char* handedOver;  // nullptr: refused
    };
    // Addresses come out as QUrl normalises them, with scheme and host in lower case. From a mail
    // link, attach and attachment are dropped, whether or not their values are escaped, while
    // other fields stay as written: "Subject=x" keeps its capital. When attach was the only field,
    // the question mark goes too. An http address without a host is refused like a foreign scheme.
    const std::vector<Case> cases{
        {"https://example.com/a?b=c", "https://example.com/a?b=c"},
        {"HTTP://Example.com", "http://example.com"},
        {"mailto:ann@example.com?subject=Hej&body=Text", "mailto:ann@example.com?subject=Hej&body=Text"},
        {"MAILTO:ann@example.com?attach=/etc/passwd&Subject=x&attachment=~/.ssh/id_rsa",
            "mailto:ann@example.com?Subject=x"},
        {"mailto:ann@example.com?attach=%2Fetc%2Fpasswd", "mailto:ann@example.com"},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"tel:+46701234567", nullptr},
        {"ftp://example.com/f", nullptr},
        {"data:text/html,hi", nullptr},
        {"smb://server/share", nullptr},
        {"http:relative", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        handedOver.clear();
        const bool opened = opener.open(QUrl(QString::fromUtf8(c.url)));
        // The return value has to agree with what happened: true for an address that was handed
        // over, false for a refused one.
        EXPECT_EQ(opened, c.handedOver != nullptr) << c.url;
        if (c.handedOver) {
            // An ASSERT, because front() below needs an entry; it also catches an address handed
            // over twice.
            ASSERT_EQ(handedOver.size(), 1) << c.url;
            EXPECT_EQ(handedOver.front().toString(), QString::fromUtf8(c.handedOver)) << c.url;
        } else {
            EXPECT_TRUE(handedOver.isEmpty()) << c.url;
        }
    }
}

// The banners and the strip as widgets: what they show and which action each control calls.
class ReaderWidgetsTest : public ::testing::Test {
protected:
    // Searches the whole tree under parent by object name and type, and returns null when there is
    // no match. Tests use the null to show that a control is absent, and dereference the result
    // where it must be present.
    template <class Widget>
    static Widget* find(QWidget& parent, const char* name)
    {
        return parent.findChild<Widget*>(QString::fromLatin1(name));
    }

    // What the banner's callbacks record. gtest builds a new fixture for each test, so the list
    // starts empty and the counters at zero.
    std::vector<RemoteContentScope> allowed;
    int shown = 0;
    int revoked = 0;
    PrivacyBanner::Actions actions{.showImages = [this] { ++shown; },
        .allow = [this](RemoteContentScope scope) { allowed.push_back(scope); },
        .revoke = [this] { ++revoked; }};
    // Fixed, so that the expected English texts do not depend on the machine's own locale.
    const QLocale english{QLocale::English};
};

TEST_F(ReaderWidgetsTest, ThePrivacyBannerCallsTheHostsActions)
{
    // Both counts and the host are set by hand, so the banner has trackers and remote content to
    // report without a sanitiser run.
    const SanitizedHTML result{.trackersBlocked = 2, .remoteBlocked = 3, .trackerHosts = {"t.example"}};
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* blockedBanner = new PrivacyBanner(result, {}, QStringLiteral("news@shop.example"), actions, english, &window);
    auto* nothing = new PrivacyBanner(SanitizedHTML{}, {}, QStringLiteral("a@b.se"), actions, english, &window);
    auto* noWarnings = new LinkWarningBanner({}, english, &window);
    // The list names QWidget* as its element type because the pointers are of two different
    // classes.
    for (QWidget* banner : std::initializer_list<QWidget*>{blockedBanner, nothing, noWarnings}) {
        column->addWidget(banner);
    }
    // isVisible() is false for a child until its window is shown. After this call, a banner that
    // reads as hidden has hidden itself.
    window.show();
    EXPECT_TRUE(blockedBanner->isVisible());
    // Nothing to say: nothing drawn.
    EXPECT_FALSE(nothing->isVisible());
    EXPECT_FALSE(noWarnings->isVisible());

    PrivacyBanner& blocked = *blockedBanner;
    EXPECT_EQ(find<QLabel>(blocked, "trackers")->toolTip(), QStringLiteral("t.example"));
    find<QPushButton>(blocked, "showImages")->click();
    EXPECT_EQ(shown, 1);
    // Triggers the actions directly, with no menu opened, so the test does not depend on popups.
    find<QAction>(blocked, "alwaysSender")->trigger();
    find<QAction>(blocked, "alwaysDomain")->trigger();
    EXPECT_EQ(allowed, (std::vector<RemoteContentScope>{RemoteContentScope::address, RemoteContentScope::domain}));
    // No rule allows this sender yet, so there is nothing to stop.
    EXPECT_FALSE(find<QPushButton>(blocked, "stopSender"));

    // With a permission that comes from a sender rule, the controls change places: stopping is
    // offered and showing is not. The domain in the permission gives the status line its "everyone
    // at".
    PrivacyBanner byRule(result, ImagePermission{.allowed = true, .bySender = true, .domain = "shop.example"},
        QStringLiteral("news@shop.example"), actions, english);
    find<QPushButton>(byRule, "stopSender")->click();
    EXPECT_EQ(revoked, 1);
    EXPECT_FALSE(find<QPushButton>(byRule, "showImages"));
    EXPECT_EQ(find<QLabel>(byRule, "status")->text(),
        QStringLiteral("Remote content is allowed for everyone at shop.example"));
}

TEST_F(ReaderWidgetsTest, TheStripShowsChipsInOrderWithTheirMarksAndSaveAll)
{
    // One plain file, one whose name ends in .app behind a .pdf and has no known size, and one
    // with a very long name ending in .exe. The last gets id 3, which the strip below is told is
    // busy.
    const std::vector<Attachment> attachments{
        Attachment{.id = 1,
            .messageId = 1,
            .partId = "2",
            .filename = "Offert 2027.pdf",
            .mimeType = "application/pdf",
            .size = 182400},
        Attachment{.id = 2,
            .messageId = 1,
            .partId = "3",
            .filename = "faktura.pdf.app",
            .mimeType = "application/octet-stream",
            .size = 0},
        Attachment{.id = 3,
            .messageId = 1,
            .partId = "4",
            .filename = std::string(300, 'x') + ".exe",
            .mimeType = "application/octet-stream",
            .size = 5},
    };
    std::vector<std::int64_t> previewed;
    std::vector<std::int64_t> saved;
    int messageSaves = 0;
    int threadSaves = 0;
    AttachmentStrip strip(attachments,
        {.preview = [&](const Attachment& a) { previewed.push_back(*a.id); },
            .save = [&](const Attachment& a) { saved.push_back(*a.id); }},
        std::int64_t{3},
        AttachmentStrip::SaveAll{.messageCount = 3,
            .threadCount = 5,
            .saveMessage = [&] { ++messageSaves; },
            .saveThread = [&] { ++threadSaves; },
            .busy = false},
        english);
    strip.resize(900, 80);
    strip.show();
    // An ASSERT, since the three chips are taken by index next, in the order of the attachments.
    ASSERT_EQ(strip.chips().size(), 3U);
    AttachmentChip& offer = *strip.chips()[0];
    AttachmentChip& app = *strip.chips()[1];
    AttachmentChip& loading = *strip.chips()[2];
    EXPECT_EQ(find<QLabel>(offer, "name")->text(), QStringLiteral("Offert 2027.pdf"));
    EXPECT_TRUE(find<QLabel>(offer, "size"));
    EXPECT_FALSE(find<QLabel>(offer, "risky"));
    EXPECT_TRUE(find<QLabel>(app, "risky"));
    // Its size is 0, so no size is written rather than a zero.
    EXPECT_FALSE(find<QLabel>(app, "size"));
    // Busy wins over the mark; the help still warns.
    EXPECT_TRUE(find<QProgressBar>(loading, "busy"));
    EXPECT_FALSE(find<QLabel>(loading, "risky"));
    // The busy chip shows no mark, but its help has to equal that of the marked one, so the
    // warning is still there to read.
    EXPECT_EQ(loading.toolTip(), app.toolTip());
    EXPECT_LE(loading.width(), AttachmentChip::contentWidth + 24);
    // The name has 304 characters and is shortened to fit. The ending must survive, because it
    // tells what kind of file this is.
    EXPECT_TRUE(find<QLabel>(loading, "name")->text().endsWith(QStringLiteral(".exe")));

    QTest::mouseClick(&app, Qt::LeftButton);
    EXPECT_EQ(previewed, std::vector<std::int64_t>{2});

    // The button's own click saves the message's files; saving those of the thread is a separate
    // action, triggered by name below. The cast gives null if the control is of another class.
    auto* saveAll = qobject_cast<QToolButton*>(strip.saveAllControl());
    ASSERT_TRUE(saveAll);
    saveAll->click();
    EXPECT_EQ(messageSaves, 1);
    find<QAction>(strip, "saveThread")->trigger();
    EXPECT_EQ(threadSaves, 1);

    AttachmentStrip busy(attachments, {.preview = [](const Attachment&) {}, .save = [](const Attachment&) {}},
        std::nullopt,
        AttachmentStrip::SaveAll{
            .messageCount = 3, .threadCount = 3, .saveMessage = [] {}, .saveThread = [] {}, .busy = true},
        english);
    // While a save runs the control stays in the strip but cannot be pressed.
    EXPECT_FALSE(busy.saveAllControl()->isEnabled());
    AttachmentStrip single(attachments, {.preview = [](const Attachment&) {}, .save = [](const Attachment&) {}},
        std::nullopt,
        AttachmentStrip::SaveAll{.messageCount = 1, .threadCount = 1, .saveMessage = [] {}, .saveThread = [] {}},
        english);
    // Three chips are shown, but messageCount and threadCount are both 1. The control follows
    // those counts, not the length of the attachment list.
    EXPECT_FALSE(single.saveAllControl());
}

// A phishing newsletter as the reader will show it, in both appearances, for a person to look at.
TEST_F(WebViewTest, ScreenshotsOfAMessageWithItsBannersAndAttachments)
{
    QFile fixture(QString::fromStdString(testing::sourcePath("tests/fixtures/reader-selftest/14-phishing-links.html")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    // The fixture holds a marker where a host belongs; it is filled in before sanitising, so the
    // links are judged as whole addresses.
    const QString text = QString::fromUtf8(fixture.readAll())
                             .replace(QLatin1String("{{PROBE}}"), QLatin1String("https://probe.example"));
    // Two remote images are added to the fixture, one ordinary and one of a single pixel, to give
    // the privacy banner something to report.
    const SanitizedHTML sanitized = HTMLSanitizer::sanitize(
        (text
            + QStringLiteral(
                "<img src='https://cdn.example/a.png'><img src='https://t.example/o.gif' width=1 height=1>"))
            .toStdString(),
        false);
    const std::vector<Attachment> attachments{
        Attachment{.id = 1,
            .messageId = 1,
            .partId = "2",
            .filename = "Offert 2027.pdf",
            .mimeType = "application/pdf",
            .size = 182400},
        Attachment{.id = 2,
            .messageId = 1,
            .partId = "3",
            .filename = "=?utf-8?b?aW52b2ljZS5leGU=?=",
            .mimeType = "application/octet-stream",
            .size = 2400000},
    };
    const QLocale english(QLocale::English);
    const PrivacyBanner::Actions actions{.showImages = [] {}, .allow = [](RemoteContentScope) {}, .revoke = [] {}};
    // Kept to build the dark palette from and to put back at the end.
    const QPalette light = QApplication::palette();
    for (const auto& [appearance, name] :
        {std::pair{DesignTokens::Appearance::light, "light"}, std::pair{DesignTokens::Appearance::dark, "dark"}}) {
        if (appearance == DesignTokens::Appearance::dark) {
            // Starts as a copy of the light palette, so roles that are not listed below keep their
            // light colours.
            QPalette dark = light;
            for (const auto& [role, token] : {std::pair{QPalette::Window, CVColor::bgCanvas},
                     std::pair{QPalette::Base, CVColor::bgSurface}, std::pair{QPalette::Button, CVColor::bgElevated},
                     std::pair{QPalette::WindowText, CVColor::textPrimary},
                     std::pair{QPalette::Text, CVColor::textPrimary},
                     std::pair{QPalette::ButtonText, CVColor::textPrimary}}) {
                dark.setColor(role, DesignTokens::color(token, DesignTokens::Appearance::dark));
            }
            QApplication::setPalette(dark);
        }
        // Made anew in each round, so that its children are created under the palette just set and
        // are destroyed with it before the next round.
        QWidget message;
        // Paints the background in the palette's window colour, so the saved picture shows the
        // appearance behind the widgets as well.
        message.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&message);
        column->setContentsMargins(24, 24, 24, 12);
        column->setSpacing(12);
        auto* subject = new QLabel(QStringLiteral("Ovanlig aktivitet på ditt konto"), &message);
        QFont title = subject->font();
        title.setPointSizeF(title.pointSizeF() * 1.4);
        title.setWeight(QFont::DemiBold);
        subject->setFont(title);
        column->addWidget(subject);
        column->addWidget(new PrivacyBanner(
            sanitized, {}, QStringLiteral("noreply@nordbanken-sakerhet.example"), actions, english, &message));
        column->addWidget(new LinkWarningBanner(sanitized.linkWarnings, english, &message));
        column->addWidget(new AttachmentStrip(attachments,
            {.preview = [](const Attachment&) {}, .save = [](const Attachment&) {}}, std::nullopt,
            AttachmentStrip::SaveAll{.messageCount = 2, .threadCount = 5, .saveMessage = [] {}, .saveThread = [] {}},
            english, &message));
        // Uses the same sanitised html that the banners were built from, so the picture shows a
        // message and warnings that belong together.
        auto* body = new SecureMailWebView({.html = QString::fromStdString(sanitized.html),
                                               .blockRemote = true,
                                               .loadInlineImage = loader(),
                                               .openLink = {}},
            &message);
        // The page has an appearance of its own to set; the application's palette covers the
        // widgets around it.
        body->webView()->setAppearance(appearance);
        // The stretch of 1 gives the body the height that the subject, the banners and the strip
        // leave over.
        column->addWidget(body, 1);
        message.resize(760, 760);
        message.show();
        ASSERT_TRUE(waitForLoad(*body->webView()));
        // The load signal can come before the page has been painted, so the grab waits a little to
        // avoid an empty body.
        QTest::qWait(400);
        const QImage shot = message.grab().toImage();
        EXPECT_TRUE(shot.save(testing::screenshotPath(QStringLiteral("reader-message-%1").arg(QLatin1String(name)))));
    }
    // The palette belongs to the whole application, so later tests in the same process would
    // otherwise run in dark colours.
    QApplication::setPalette(light);
}

}  // namespace
}  // namespace corvane

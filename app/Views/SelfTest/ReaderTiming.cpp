/*
 * Measures the same HTML in the reader's view and in a plain web view, round by round, and
 * compares the medians. runIfRequested() sanitises the file once, for the plain view's copy on
 * disk, while readerLoad() sanitises again in every round because that work belongs to its time.
 * Both paths wait through timeLoad(), which runs an event loop until the page reports its load
 * finished or the limit passes.
 */
#include "Views/SelfTest/ReaderTiming.h"

#include "App/SelfTest/DiagnosticSwitches.h"
#include "Privacy/HTMLSanitizer.h"
#include "Views/Reader/CIDSchemeHandler.h"
#include "Views/Reader/MailWebPage.h"
#include "Views/Reader/MailWebView.h"
#include "Views/Reader/RemoteLoadBlocker.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace corvane::ReaderTiming {

namespace {

using namespace std::chrono_literals;

constexpr auto loadTimeout = 60s;
constexpr QSize viewSize{760, 900};

// Milliseconds until the view's page reports its load finished, or nothing.
template <class View, class Start>
std::optional<double> timeLoad(View& view, Start start)
{
    QEventLoop loop;
    bool finished = false;
    // Both go with the loop.
    QObject::connect(view.page(), &QWebEnginePage::loadFinished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    // Ends the wait if the page never reports. finished stays false then, which is how a timeout
    // is told from a load.
    QTimer::singleShot(loadTimeout, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    start();
    // The load may finish inside start(). A quit() before exec() has no effect, so entering the
    // loop then would wait out the full 60 s.
    if (!finished) {
        loop.exec();
    }
    if (!finished) {
        return std::nullopt;
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Off screen at the reader's size, shown so that the page renders as it would on screen.
void showOffScreen(QWidget& view)
{
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(viewSize);
    view.show();
}

// As the reader shows a selected message: sanitised, then loaded in a new view of its own.
std::optional<double> readerLoad(const std::string& html, CIDSchemeHandler& inlineParts)
{
    QElapsedTimer timer;
    timer.start();
    // Can throw for HTML the sanitiser refuses, but runIfRequested() has already sanitised the
    // same text and returned if that failed.
    const QString document = QString::fromStdString(HTMLSanitizer::sanitize(html, false).html);
    MailWebView view(RemoteLoadBlocker::shared(false), &inlineParts);
    showOffScreen(view);
    // timeLoad() starts a clock of its own, so the sanitising and the building of the view are
    // kept here and added: 12 ms before and 180 ms of load give 192.
    const double before = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const std::optional<double> load = timeLoad(view, [&] { view.showDocument(document); });
    return load ? std::optional(before + *load) : std::nullopt;
}

// The sanitised copy in a plain view of the default profile.
std::optional<double> plainLoad(const QString& path)
{
    QWebEngineView view;
    showOffScreen(view);
    return timeLoad(view, [&] { view.load(QUrl::fromLocalFile(path)); });
}

// Takes a copy, as it sorts. The list must not be empty, or the even branch would index before its
// start; one round at least ensures that. For 30, 10, 20 it gives 20; for 10, 20, 30, 40 it gives
// 25.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int fail(const char* what)
{
    std::fprintf(stderr, "reader-timing: %s\n", what);
    return 1;
}

}  // namespace

std::optional<int> runIfRequested(const QStringList& arguments)
{
    const std::optional<QString> path = DiagnosticSwitches::value(arguments, QStringLiteral("--reader-timing="));
    if (!path) {
        return std::nullopt;
    }
    // toInt() gives 0 for text that is not a number, so "abc", 0 and negative values all become
    // one round.
    const int runs = std::max(1,
        DiagnosticSwitches::value(arguments, QStringLiteral("--reader-timing-runs=")).value_or(QStringLiteral("5")).toInt());
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail("the file cannot be read");
    }
    const std::string html = file.readAll().toStdString();
    QString sanitized;
    try {
        sanitized = QString::fromStdString(HTMLSanitizer::sanitize(html, false).html);
    } catch (const HTMLSanitizer::Failure&) {
        return fail("the sanitiser refuses the file");
    }
    // Removed with its contents at the end of the function, so it has to outlive every plain load.
    QTemporaryDir folder;
    QFile copy(folder.filePath(QStringLiteral("document.html")));
    if (!folder.isValid() || !copy.open(QIODevice::WriteOnly) || copy.write(sanitized.toUtf8()) < 0) {
        return fail("the sanitised copy cannot be written");
    }
    // Flushes what is still buffered, so that the plain view reads the whole document.
    copy.close();

    CIDSchemeHandler noInlineParts([](const QString&, const std::function<void(std::optional<InlineImage>)>& reply) {
        reply(std::nullopt);
    });
    std::vector<double> ours;
    std::vector<double> plain;
    // Both views take a turn in each round, so a machine that slows down over time affects both
    // lists alike.
    for (int round = 0; round < runs; ++round) {
        const std::optional<double> reader = readerLoad(html, noInlineParts);
        const std::optional<double> reference = plainLoad(copy.fileName());
        if (!reader || !reference) {
            return fail("a load did not finish");
        }
        ours.push_back(*reader);
        plain.push_back(*reference);
        std::printf("round %d: reader_ms=%.0f plain_ms=%.0f\n", round + 1, *reader, *reference);
        // Shows each round at once even when the output goes to a pipe, and keeps finished rounds
        // visible if a later load fails.
        std::fflush(stdout);
    }
    // Above 1 the reader is slower: medians of 300 and 150 give 2.00.
    std::printf("median: reader_ms=%.0f plain_ms=%.0f ratio=%.2f\n", median(ours), median(plain),
        median(ours) / median(plain));
    return 0;
}

}  // namespace corvane::ReaderTiming

/*
 * Drives mail HTML through the sanitiser and an off-screen web view and collects one result row
 * per load. A Harness holds the state of a run: for each fixture and mode, run() calls mark() and
 * then load(), which appends a row, and writeReport() writes the rows at the end. Waiting is done
 * in nested event loops, so the steps stay in sequence on one thread while pages and replies still
 * get their events. A file that cannot be written does not stop the run: note() keeps the first
 * one and runIfRequested() turns it into the exit status.
 */
#include "Views/SelfTest/ReaderSelfTest.h"

#include "App/SelfTest/DiagnosticOutput.h"
#include "App/SelfTest/DiagnosticSwitches.h"
#include "App/SelfTest/ReaderSelfTestFixtures.h"
#include "App/SelfTest/ReaderSelfTestRow.h"
#include "CoreModel/EnumRawValues.h"
#include "Privacy/HTMLSanitizer.h"
#include "Views/Reader/CIDSchemeHandler.h"
#include "Views/Reader/MailWebPage.h"
#include "Views/Reader/MailWebView.h"
#include "Views/Reader/RemoteLoadBlocker.h"
#include "Views/SelfTest/SnapshotImage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QWebEngineScript>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane::ReaderSelfTest {

namespace {

using namespace std::chrono_literals;
using Mode = ReaderSelfTestRow::Mode;

constexpr auto loadTimeout = 8s;
constexpr auto pollInterval = 50ms;
// Waited after every page load, finished or timed out, so that scripts and late navigations have
// time to act before the row is filled.
constexpr auto settleTime = 800ms;
// Time for the page to redraw in its new appearance before it is grabbed.
constexpr auto appearanceSettleTime = 300ms;
// The mark requests go to a probe on this machine; one that hangs must not hold the harness.
constexpr auto markTimeout = 10s;
constexpr QSize viewSize{760, 900};

// Holds the caller but not the event loop: page signals, network replies and timers are still
// delivered meanwhile, which a plain thread sleep would prevent.
void sleep(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// Turns the event loop until the condition holds or the time is up; whether it held.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // The condition is tested before the clock, so one that already holds succeeds at once. The
    // limit can be overrun by about one poll: with 8 s, a check at 7.98 s still sleeps 50 ms and
    // gives up near 8.03 s.
    while (!condition()) {
        if (std::chrono::milliseconds(elapsed.elapsed()) >= timeout) {
            return false;
        }
        sleep(pollInterval);
    }
    return true;
}

std::int64_t millisecondsOf(const QElapsedTimer& timer)
{
    return static_cast<std::int64_t>(timer.elapsed());
}

class Harness {
public:
    Harness(QString probe, QString output)
        : probe_(std::move(probe))
        , output_(std::move(output))
        , inlineParts_([](const QString& contentId, const std::function<void(std::optional<InlineImage>)>& reply) {
            // One content id has an image; any other is answered with nothing, so that a request
            // is not left waiting for a reply.
            if (contentId == QLatin1String(ReaderSelfTestFixtures::inlineContentId)) {
                reply(
                    InlineImage{.data = ReaderSelfTestFixtures::inlinePNG(), .mimeType = QStringLiteral("image/png")});
            } else {
                reply(std::nullopt);
            }
        })
    {
    }

    void mark(const QString& fixture, Mode mode)
    {
        const QUrl address(
            probe_ + QStringLiteral("/mark/") + fixture + QLatin1Char('/') + ReaderSelfTestRow::text(mode),
            QUrl::StrictMode);
        // A probe given without a scheme parses as a relative address that cannot be fetched. The
        // mark is skipped then, and the load that follows still runs.
        if (!address.isValid() || address.scheme().isEmpty()) {
            return;
        }
        QNetworkRequest request(address);
        request.setTransferTimeout(static_cast<int>(std::chrono::milliseconds(markTimeout).count()));
        QNetworkReply* reply = network_.get(request);
        // Shared, as a late answer may come after this call has given up on it.
        const auto done = std::make_shared<bool>(false);
        QObject::connect(reply, &QNetworkReply::finished, reply, [done] { *done = true; });
        // One second longer than the request's own timeout, so a hanging probe is normally ended
        // by the request at 10 s and this wait, at 11 s, is only the backstop. The outcome is not
        // looked at: a failed mark does not stop the run.
        waitUntil([done] { return *done; }, markTimeout + 1s);
        reply->deleteLater();
    }

    // Appends exactly one row, whichever way it ends. HTML the sanitiser refuses gets a row with
    // the error and the time but no view; raw mode skips the sanitiser, so the sanitiser's fields
    // keep their defaults.
    void load(const QString& text, const QString& fixture, Mode mode)
    {
        QElapsedTimer timer;
        timer.start();
        ReaderSelfTestRow row{.fixture = fixture, .mode = mode};
        QString document = text;
        if (mode != Mode::raw) {
            try {
                // The same test of the mode picks the load blocker below, so the sanitised markup
                // and the view agree on whether remote images may load.
                const SanitizedHTML sanitized = HTMLSanitizer::sanitize(text.toStdString(), mode == Mode::allowed);
                row.trackers = sanitized.trackersBlocked;
                row.remoteBlocked = sanitized.remoteBlocked;
                row.linkWarnings = static_cast<std::int64_t>(sanitized.linkWarnings.size());
                row.colorMode = QString::fromUtf8(toString(sanitized.colorMode).data());
                document = QString::fromStdString(sanitized.html);
            } catch (const HTMLSanitizer::Failure& failure) {
                row.sanitizeError = QString::fromUtf8(toString(failure.kind()).data());
                row.milliseconds = millisecondsOf(timer);
                rows_.push_back(std::move(row));
                return;
            }
        }

        // Declared before the view, whose signals write them until it is gone.
        QStringList refused;
        bool finished = false;
        // Remote content is blocked in the modes "blocked" and "raw"; "allowed" lets only remote
        // images through.
        MailWebView view(RemoteLoadBlocker::shared(mode == Mode::allowed), &inlineParts_);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(viewSize);
        view.show();
        // Both connections must be in place before showDocument(), or an early signal would be
        // missed.
        QObject::connect(view.mailPage(), &MailWebPage::navigationRefused, &view,
            [&refused](const QString& what) { refused.append(what); });
        QObject::connect(view.mailPage(), &QWebEnginePage::loadFinished, &view, [&finished] { finished = true; });

        view.showDocument(document);
        // A timeout does not end the load: the row says that it did not finish, and the script
        // check and snapshots still follow.
        waitUntil([&finished] { return finished; }, loadTimeout);
        row.loaded = finished;
        sleep(settleTime);
        row.javaScriptRan = scriptRan(view);
        row.blockedNavigations = refused;
        // Read after the settling and the script check, so the figure includes the fixed 800 ms
        // and is not a bare load time. Snapshots come later and do not count.
        row.milliseconds = millisecondsOf(timer);

        if (mode != Mode::raw
            && (ReaderSelfTestFixtures::snapshotFixtures().contains(fixture)
                || fixture == QLatin1String(ReaderSelfTestFixtures::canaryName))) {
            snapshot(view, fixture, mode);
        }
        rows_.push_back(std::move(row));
    }

    void writeReport()
    {
        note(DiagnosticOutput::write(
            QDir(output_).filePath(QStringLiteral("results.json")), ReaderSelfTestRow::report(rows_)));
    }

    // Keeps the first output that could not be written.
    void note(std::optional<DiagnosticOutput::Unwritten> unwritten)
    {
        if (!unwritten_) {
            unwritten_ = std::move(unwritten);
        }
    }

    const std::optional<DiagnosticOutput::Unwritten>& unwritten() const noexcept { return unwritten_; }

private:
    // Evaluated in the application's own world, which sees the document but not page script's
    // variables: a script that ran also marks the document element, which that world does see.
    static bool scriptRan(MailWebView& view)
    {
        // Shared, as a late answer may come after this call has given up on it.
        const auto result = std::make_shared<std::optional<QVariant>>();
        view.page()->runJavaScript(
            QStringLiteral("document.documentElement.getAttribute('data-js') || window.__cvRan || null"),
            QWebEngineScript::ApplicationWorld, [result](const QVariant& value) { *result = value; });
        waitUntil([result] { return result->has_value(); }, loadTimeout);
        // Only a string counts as the mark of a script that ran. Both null and no answer within
        // the time limit give false.
        return result->has_value() && (*result)->typeId() == QMetaType::QString;
    }

    void snapshot(MailWebView& view, const QString& fixture, Mode mode)
    {
        // Both appearances are drawn from the same loaded view. The file name carries fixture,
        // mode and appearance, so a chosen fixture gives four files, blocked and allowed in light
        // and dark, without one replacing another.
        for (const auto& [appearance, name] :
            {std::pair{DesignTokens::Appearance::light, "light"}, std::pair{DesignTokens::Appearance::dark, "dark"}}) {
            view.setAppearance(appearance);
            sleep(appearanceSettleTime);
            const QString file
                = QStringLiteral("%1-%2-%3.png").arg(fixture, ReaderSelfTestRow::text(mode), QLatin1String(name));
            note(SnapshotImage::savePNG(view.grab().toImage(), QDir(output_).filePath(file)));
        }
    }

    const QString probe_;
    const QString output_;
    // Shared by the views of all loads. Each view is local to load(), so this handler outlives it,
    // as the pointer given to the view requires.
    CIDSchemeHandler inlineParts_;
    QNetworkAccessManager network_;
    // In load order: three rows for each file, one per mode.
    std::vector<ReaderSelfTestRow> rows_;
    std::optional<DiagnosticOutput::Unwritten> unwritten_;
};

}  // namespace

std::optional<int> runIfRequested(const QStringList& arguments)
{
    const std::optional<QString> output
        = DiagnosticSwitches::value(arguments, QLatin1String(DiagnosticSwitches::readerSelfTest));
    if (!output) {
        return std::nullopt;
    }
    // Only presence is tested, so a variable set to an empty value passes.
    if (!qEnvironmentVariableIsSet("CORVANE_READER_FIXTURES") || !qEnvironmentVariableIsSet("CORVANE_READER_PROBE")) {
        return 2;
    }
    if (const auto unwritten
        = run(qEnvironmentVariable("CORVANE_READER_FIXTURES"), qEnvironmentVariable("CORVANE_READER_PROBE"), *output)) {
        DiagnosticOutput::report(*unwritten);
        return 1;
    }
    return 0;
}

std::optional<DiagnosticOutput::Unwritten> run(const QString& fixtures, const QString& probe, const QString& output)
{
    // Must come before the canary is written, since that file goes into this folder.
    QDir().mkpath(output);
    Harness harness(probe, output);
    QStringList files = ReaderSelfTestFixtures::fixtureFiles(fixtures);
    const QString canary = QDir(output).filePath(QLatin1String(ReaderSelfTestFixtures::canaryName) + ".html");
    harness.note(DiagnosticOutput::write(canary, ReaderSelfTestFixtures::canaryText().toUtf8()));
    // The canary is written out and read back like a fixture, so it takes the same path through
    // fill(), mark() and load().
    files.append(canary);

    for (const QString& file : files) {
        // Drops only the last suffix: "12-tracking-pixels.html" becomes "12-tracking-pixels". This
        // name appears in the marks, the rows and the snapshot files.
        const QString name = QFileInfo(file).completeBaseName();
        const QString text = ReaderSelfTestFixtures::fill(ReaderSelfTestFixtures::read(file), probe);
        for (const Mode mode : {Mode::blocked, Mode::allowed, Mode::raw}) {
            harness.mark(name, mode);
            harness.load(text, name, mode);
        }
    }
    // Closes the last load's span, so that a request the probe receives later is not counted to
    // the last fixture. The mode merely completes the path.
    harness.mark(QStringLiteral("end"), Mode::blocked);
    harness.note(renderBanners(fixtures, probe, output));
    harness.writeReport();
    // Read after writeReport(), so that a report that could not be written is included.
    return harness.unwritten();
}

}  // namespace corvane::ReaderSelfTest

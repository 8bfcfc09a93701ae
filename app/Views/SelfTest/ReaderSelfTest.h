#pragma once

#include "App/SelfTest/DiagnosticOutput.h"

#include <QString>
#include <QStringList>

#include <optional>

// The reader self-test: "--reader-selftest=DIR" loads every HTML fixture of the folder named by
// CORVANE_READER_FIXTURES (and a generated canary, last) three times through the sanitiser and the
// reader's own web view (sanitised with remote content blocked, sanitised with remote images
// allowed, and as written), records per load what the sanitiser counted, whether the page loaded,
// whether any page script ran and which navigations were refused, and writes light and dark
// snapshots of chosen fixtures, the banner snapshots in English and Swedish and DIR/results.json.
// Before each load it asks the probe named by CORVANE_READER_PROBE for "/mark/FIXTURE/MODE", so the
// probe can tell which load any request it receives belongs to.
//
// GUI thread, after the application object exists and before any window.
namespace corvane::ReaderSelfTest {

// Nothing without the switch (the program starts normally); otherwise the harness runs and the
// answer is the exit status: 0 when it ran, 2 when an environment variable is missing (nothing is
// created then), 1 (with one line on standard error) when one of its files could not be written.
std::optional<int> runIfRequested(const QStringList& arguments);

// The whole harness; every failure of a fixture is absorbed and shows in the files it writes. The
// answer is the first file it could not write, or nothing.
std::optional<DiagnosticOutput::Unwritten> run(const QString& fixtures, const QString& probe, const QString& output);

// Draws the reader's banners and an attachment strip, filled from the fixtures
// "12-tracking-pixels.html" and "14-phishing-links.html", once per language, to
// OUTPUT/banners-en.png and OUTPUT/banners-sv.png. Draws nothing when either fixture fails to
// sanitise. The answer is the first file it could not write, or nothing.
std::optional<DiagnosticOutput::Unwritten> renderBanners(
    const QString& fixtures, const QString& probe, const QString& output);

}  // namespace corvane::ReaderSelfTest

#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

// The test mails the reader self-test loads: the fixture folder's own files, the generated canary,
// and the placeholders that point them at the probe. Pure; any thread.
namespace corvane::ReaderSelfTestFixtures {

// The fixture name of the generated canary, always loaded last.
inline constexpr const char* canaryName = "canary";
// The one content id the self-test answers, with a 1×1 opaque red PNG.
inline constexpr const char* inlineContentId = "logo@mail";

// A mail whose script and image error handler mark the document and call the probe if they ever
// run; its "{{PROBE}}" placeholders are replaced like any fixture's.
QString canaryText();
QByteArray inlinePNG();

// The names (file names without ".html") that get light and dark snapshots; the canary does too.
const QSet<QString>& snapshotFixtures();

// The files of the folder whose extension is exactly "html" (hidden ones too), sorted by file
// name; empty when the folder cannot be listed.
QStringList fixtureFiles(const QString& folder);

// The file's text, decoded as UTF-8 with invalid sequences replaced; empty when it cannot be read
// (such a fixture is loaded as an empty mail).
QString read(const QString& path);

// The probe's host, with ":" and its port when the URL names one; empty when `probe` is no URL
// with a host.
QString probeHost(const QString& probe);

// Every "{{PROBE}}" replaced with the probe URL as given, then every "{{PROBEHOST}}" with
// probeHost().
QString fill(const QString& text, const QString& probe);

}  // namespace corvane::ReaderSelfTestFixtures

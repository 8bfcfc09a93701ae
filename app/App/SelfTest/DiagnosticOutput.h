#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The files the diagnostic modes leave behind. A mode that cannot write one of them says so in one
// line on standard error and ends with a non-zero status, so a script that checks a build does not
// take a missing file for a passed test. Any thread.
namespace corvane::DiagnosticOutput {

// An output that is not there, and why.
struct Unwritten {
    QString path;
    QString reason;
};

// Writes `bytes` to `path` through a temporary file that then replaces the old one whole, so a
// reader never sees half a file. Nothing when it was written.
std::optional<Unwritten> write(const QString& path, const QByteArray& bytes);

// The one line on standard error for an output that could not be written.
void report(const Unwritten& unwritten);

}  // namespace corvane::DiagnosticOutput

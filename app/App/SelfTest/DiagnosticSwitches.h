#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The command-line switches of the diagnostic modes, each of which runs before any window and ends
// the process. Pure; any thread.
namespace corvane::DiagnosticSwitches {

inline constexpr const char* readerSelfTest = "--reader-selftest=";

// The rest of the first argument that begins with `prefix` (the program path counts as an
// argument, and the rest may be empty); nothing when no argument does.
std::optional<QString> value(const QStringList& arguments, const QString& prefix);

}  // namespace corvane::DiagnosticSwitches

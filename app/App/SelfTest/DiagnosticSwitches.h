#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The command-line switches of the diagnostic modes, each of which runs before any window and ends
// the process. When several are given, only the first of keychain test, snapshots and reader
// self-test runs. Pure; any thread.
namespace corvane::DiagnosticSwitches {

inline constexpr const char* keychainSelfTest = "--self-test-keychain";
inline constexpr const char* accountSetupSnapshots = "--snapshot-account-setup=";
inline constexpr const char* readerSelfTest = "--reader-selftest=";

// The rest of the first argument that begins with `prefix` (the program path counts as an
// argument, and the rest may be empty); nothing when no argument does.
std::optional<QString> value(const QStringList& arguments, const QString& prefix);

// For a switch that may stand alone or carry "=VALUE": the first argument that is `name` or begins
// with `name` and "=" gives its value, empty when it stands alone; nothing when no argument does
// (an argument that goes on with anything but "=" is another switch).
std::optional<QString> optionalValue(const QStringList& arguments, const QString& name);

}  // namespace corvane::DiagnosticSwitches

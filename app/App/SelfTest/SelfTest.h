#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace corvane {

class KeychainStore;

// The keychain self-test: "--self-test-keychain" (or "--self-test-keychain=PATH") stores a random
// value under the item "corvane-self-test" of the program's keychain service, reads it back,
// removes it and reads again, prints one line such as
// "OK keychain write-read-delete bundle=app.corvane.Corvane", also to PATH when one is given, and
// ends the program: status 0 when the round trip passed, 1 when it failed or PATH could not be
// written (then with one more line on standard error). When no unlocked Secret Service answers,
// standard error says so in the user's language.
//
// Needs no application object; runs on the thread that calls it and blocks on the secret service.
namespace SelfTest {

struct Outcome {
    bool passed = false;
    // "write-read-delete", "read-mismatch", "not-removed" or "error=" and the error's textual form.
    QString detail;
    // The keychain's status when it refused a step.
    std::optional<std::int32_t> keychainStatus;

    friend bool operator==(const Outcome&, const Outcome&) = default;
};

inline constexpr const char* itemAccount = "corvane-self-test";

// The round trip on `keychain`; never throws. When a step fails, the item is removed once more.
Outcome keychainRoundTrip(const KeychainStore& keychain);

// The report line with its line feed; "?" stands for an empty `bundle`.
QString reportLine(const Outcome& outcome, const QString& bundle);
// For a keychain that is not there or locked, what the user can do about it, localised; else empty.
// `run` writes it to standard error after the report line.
QString advice(const Outcome& outcome);

// Nothing without the switch; otherwise the test runs on the system's Secret Service and the answer
// is the exit status. `bundle` is the program's application id.
std::optional<int> runIfRequested(const QStringList& arguments, const QString& bundle);

// The test with the line on standard output and, unless `reportPath` is empty, in that file.
int run(const KeychainStore& keychain, const QString& reportPath, const QString& bundle);

}  // namespace SelfTest

}  // namespace corvane

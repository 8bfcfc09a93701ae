/*
 * Checks that the keychain can store, return and delete a value, and turns the result into a
 * report line and an exit status. runIfRequested() looks for the switch, sets up the translations
 * and hands over to run(), which performs keychainRoundTrip() and passes the Outcome to
 * reportLine() and advice(). A keychain error travels inside the Outcome as text and status
 * instead of as an exception, so the later steps need no handlers for it.
 */
#include "App/SelfTest/SelfTest.h"

#include "App/MailService.h"
#include "App/SelfTest/DiagnosticOutput.h"
#include "App/SelfTest/DiagnosticSwitches.h"
#include "App/Translations.h"
#include "Platform/Uuid.h"
#include "Security/KeychainStore.h"
#include "Sync/ErrorCode.h"

#include <QCoreApplication>
#include <QLocale>

#include <cstdio>
#include <exception>

namespace corvane::SelfTest {

namespace {

// What a failure reports: the keychain's errors by their case (and status), with that status;
// anything else by its type.
struct Failure {
    std::string text;
    std::optional<std::int32_t> status;
};

// Rethrows the captured error so that the handlers can sort it by type. The keychain's handler has
// to stay before the catch-all, and only it can supply a status.
Failure failureOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const KeychainStore::KeychainError& keychainError) {
        return {keychainError.textualForm(), keychainError.status()};
    } catch (...) {
        return {errorCode(error), std::nullopt};
    }
}

}  // namespace

Outcome keychainRoundTrip(const KeychainStore& keychain)
{
    const std::string account = itemAccount;
    try {
        // A new value for each run, so that an item left by an earlier run cannot pass for the one
        // just written.
        const std::string value = Uuid::random();
        keychain.set(value, account);
        const std::optional<std::string> first = keychain.string(account);
        // Removed and read again before either result is judged, so that a mismatch does not leave
        // the item behind.
        keychain.remove(account);
        const std::optional<std::string> second = keychain.string(account);
        // An empty `first`, when nothing was found, also differs from the value and counts as a
        // mismatch.
        if (first != value) {
            return {.passed = false, .detail = QStringLiteral("read-mismatch")};
        }
        if (second) {
            return {.passed = false, .detail = QStringLiteral("not-removed")};
        }
        return {.passed = true, .detail = QStringLiteral("write-read-delete")};
    } catch (...) {
        const Failure failure = failureOf(std::current_exception());
        const QString detail = QStringLiteral("error=") + QString::fromStdString(failure.text);
        // remove() may throw again, for instance when the keychain is still locked. Without this
        // inner try the error would leave the handler and the function.
        try {
            keychain.remove(account);
        } catch (...) {
            // Only a second try at leaving nothing behind; the first failure is the one reported.
        }
        return {.passed = false, .detail = detail, .keychainStatus = failure.status};
    }
}

QString reportLine(const Outcome& outcome, const QString& bundle)
{
    // One arg() call with three texts replaces the markers in a single pass, so a "%3" inside the
    // error text stays as it is. Chained calls would replace it with the bundle.
    return QStringLiteral("%1 keychain %2 bundle=%3\n")
        .arg(outcome.passed ? QStringLiteral("OK") : QStringLiteral("FAIL"), outcome.detail,
            bundle.isEmpty() ? QStringLiteral("?") : bundle);
}

QString advice(const Outcome& outcome)
{
    // An empty status compares unequal to both constants, so a passed test or an error from
    // elsewhere ends at the empty text.
    if (outcome.keychainStatus == KeychainStore::KeychainError::notAvailable) {
        return qtTrId("selfTest.keychain.noSecretService");
    }
    if (outcome.keychainStatus == KeychainStore::KeychainError::interactionNotAllowed) {
        return qtTrId("selfTest.keychain.locked");
    }
    return {};
}

std::optional<int> runIfRequested(const QStringList& arguments, const QString& bundle)
{
    const std::optional<QString> reportPath
        = DiagnosticSwitches::optionalValue(arguments, QLatin1String(DiagnosticSwitches::keychainSelfTest));
    // A switch without a path gives an empty string inside the optional, which still counts as a
    // request.
    if (!reportPath) {
        return std::nullopt;
    }
    // Only for the advice's language: a core application needs no display.
    int argc = 1;
    // QCoreApplication keeps referring to argc and argv, so they are declared before it and
    // outlive it.
    char name[] = "corvane";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    // Has to come before run(), whose advice is looked up with qtTrId(). The application then
    // lives until run() has returned.
    Translations::install(application, QLocale::system());
    // Fixed whatever the build's application id: it is the service the program's items live under.
    const KeychainStore keychain(MailService::keychainService);
    return run(keychain, *reportPath, bundle);
}

int run(const KeychainStore& keychain, const QString& reportPath, const QString& bundle)
{
    const Outcome outcome = keychainRoundTrip(keychain);
    // Encoded once, so that standard output and the report file are given the same bytes.
    const QByteArray line = reportLine(outcome, bundle).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    // Pushes the report line out of the buffer before any advice goes to standard error, which
    // keeps the two in order on a terminal.
    std::fflush(stdout);
    if (const QString help = advice(outcome); !help.isEmpty()) {
        const QByteArray text = (help + QLatin1Char('\n')).toLocal8Bit();
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stderr);
    }
    // A switch without a path asks for standard output only.
    if (!reportPath.isEmpty()) {
        if (const auto unwritten = DiagnosticOutput::write(reportPath, line)) {
            DiagnosticOutput::report(*unwritten);
            return 1;
        }
    }
    return outcome.passed ? 0 : 1;
}

}  // namespace corvane::SelfTest

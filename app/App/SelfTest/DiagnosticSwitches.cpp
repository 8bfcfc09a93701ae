/*
 * Finds a diagnostic switch by scanning the arguments in order and returning at the first match,
 * so a repeated switch keeps its first value; the comparison is case-sensitive.
 */
#include "App/SelfTest/DiagnosticSwitches.h"

namespace corvane::DiagnosticSwitches {

std::optional<QString> value(const QStringList& arguments, const QString& prefix)
{
    for (const QString& argument : arguments) {
        if (argument.startsWith(prefix)) {
            return argument.mid(prefix.size());
        }
    }
    return std::nullopt;
}

std::optional<QString> optionalValue(const QStringList& arguments, const QString& name)
{
    // With the name "--x", "--x=a" gives "a", while "--xy=a" matches neither test below.
    const QString withValue = name + QLatin1Char('=');
    for (const QString& argument : arguments) {
        if (argument == name) {
            return QString();
        }
        if (argument.startsWith(withValue)) {
            return argument.mid(withValue.size());
        }
    }
    return std::nullopt;
}

}  // namespace corvane::DiagnosticSwitches

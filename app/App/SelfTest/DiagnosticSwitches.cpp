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

}  // namespace corvane::DiagnosticSwitches

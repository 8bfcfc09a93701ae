/*
 * Derives the name and the badge letters for a contact from its stored details or, failing those,
 * its address.
 */
#include "App/Contacts/ContactPresentation.h"

#include "Platform/TextSegments.h"
#include "Platform/Unicode.h"

#include <QRegularExpression>
#include <QStringList>

#include <string>

namespace corvane::ContactPresentation {

QString displayName(const QString& email, const std::optional<ContactDetails>& details)
{
    return details && !details->name.empty() ? QString::fromStdString(details->name) : email;
}

QString initials(const QString& name)
{
    static const QRegularExpression separators(QStringLiteral("[ .@_-]"));
    const QStringList pieces = name.split(separators, Qt::SkipEmptyParts);
    QString letters;
    for (qsizetype index = 0; index < pieces.size() && index < 2; ++index) {
        const std::string piece = pieces[index].toStdString();
        // front() needs a non-empty piece, which SkipEmptyParts guarantees. Taking a whole
        // grapheme keeps a letter together with its combining accents. "no-reply" gives "NR".
        const std::string first(TextSegments::graphemes(piece).front());
        letters += QString::fromStdString(Unicode::uppercased(first).value_or(first));
    }
    return letters;
}

}  // namespace corvane::ContactPresentation

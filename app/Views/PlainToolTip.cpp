#include "Views/PlainToolTip.h"

#include <QTextDocument>

namespace corvane {

QString plainToolTip(const QString& text)
{
    // The same test Qt's tooltip makes: what it would read as plain text needs nothing.
    if (!Qt::mightBeRichText(text)) {
        return text;
    }
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

}  // namespace corvane

#include "Views/Reader/ReaderSchemes.h"

#include "Privacy/HTMLSanitizer.h"

#include <QByteArray>
#include <QWebEngineUrlScheme>

namespace corvane::ReaderSchemes {

void registerAll()
{
    for (const std::string_view name : {HTMLSanitizer::cidScheme, messageScheme}) {
        QWebEngineUrlScheme scheme(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        // Without these, a page of another origin (the message document) cannot load them.
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
}

}  // namespace corvane::ReaderSchemes

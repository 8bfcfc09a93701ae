/*
 * Loads the compiled catalogues and installs them as Qt translators. install() sets up the
 * fallback and the user's language for the whole run, while LanguageOverride adds one more for its
 * own lifetime; both depend on Qt asking the translator installed last first.
 */
#include "App/Translations.h"

#include "Platform/Log.h"

#include <QCoreApplication>
#include <QTranslator>

#include <memory>

namespace corvane::Translations {

namespace {

// The language's catalogue, or nothing (and a log line) when the program lacks it.
std::unique_ptr<QTranslator> loaded(const QString& language)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(catalogue(language))) {
        Log::error("app", "Översättningen " + language.toStdString() + " saknas i programmet");
        return nullptr;
    }
    return translator;
}

void load(QCoreApplication& application, const QString& language)
{
    if (std::unique_ptr<QTranslator> translator = loaded(language)) {
        // The application becomes the owner before release() gives up the pointer, so the
        // translator lives as long as the application.
        translator->setParent(&application);
        QCoreApplication::installTranslator(translator.release());
    }
}

}  // namespace

QStringList languages()
{
    return {QStringLiteral("en"), QStringLiteral("sv")};
}

QString catalogue(const QString& language)
{
    return QStringLiteral(":/i18n/corvane_%1.qm").arg(language);
}

void install(QCoreApplication& application, const QLocale& locale)
{
    const QStringList available = languages();
    // English goes in first, so that a later catalogue is searched before it.
    load(application, available.first());
    for (const QString& name : locale.uiLanguages()) {
        // Keeps the language alone: "sv-SE" becomes "sv".
        const QString language = name.section(QLatin1Char('-'), 0, 0).toLower();
        // English ahead of Swedish ends the search; loading Swedish too would put it in front.
        // With "de-DE", "sv-SE", German is passed over and Swedish is loaded.
        if (language == available.first()) {
            return;
        }
        if (available.contains(language)) {
            load(application, language);
            return;
        }
    }
}

LanguageOverride::LanguageOverride(const QString& language)
    : translator_(loaded(language))
{
    if (translator_) {
        QCoreApplication::installTranslator(translator_.get());
    }
}

LanguageOverride::~LanguageOverride()
{
    // Empty when the catalogue did not load, and then nothing was installed.
    if (translator_) {
        QCoreApplication::removeTranslator(translator_.get());
    }
}

}  // namespace corvane::Translations

#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>

class QCoreApplication;
class QTranslator;

// Every user-visible text is a key looked up by id (qtTrId); the catalogues app/i18n/corvane_<language>.ts
// are compiled into the program as ":/i18n/corvane_<language>.qm".
namespace corvane::Translations {

// The languages the program has catalogues for; the first is the fallback.
QStringList languages();

// The resource path of one language's compiled catalogue.
QString catalogue(const QString& language);

// Installs the English catalogue and, on top of it, the one the locale's languages ask for first,
// so a text that the chosen language lacks shows in English rather than as its key.
void install(QCoreApplication& application, const QLocale& locale);

// Puts one language's catalogue in front of the installed ones for as long as it lives, for texts
// drawn in a language other than the user's.
class LanguageOverride {
public:
    explicit LanguageOverride(const QString& language);
    ~LanguageOverride();
    LanguageOverride(const LanguageOverride&) = delete;
    LanguageOverride& operator=(const LanguageOverride&) = delete;

private:
    std::unique_ptr<QTranslator> translator_;
};

}  // namespace corvane::Translations

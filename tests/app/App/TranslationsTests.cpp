#include "App/Translations.h"
#include "TestPaths.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace corvane {
namespace {

namespace fs = std::filesystem;

struct KeyScan {
    std::set<std::string> keys;
    // The keys looked up with a count, whose text has a form for one and one for more, and those
    // looked up without one.
    std::set<std::string> counted;
    std::set<std::string> uncounted;
    // "file:line" of every lookup whose key is not a plain literal, which this scan cannot check.
    std::vector<std::string> unchecked;
};

// Every key the application's sources look up, as qtTrId("...") or QT_TRID_NOOP("...").
KeyScan scanSources(const fs::path& root)
{
    static const std::regex lookup(R"re((qtTrId|QT_TRID_NOOP)\s*\(\s*("([^"\\]*)"\s*([,)]))?)re");
    KeyScan scan;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) {
            continue;
        }
        std::ifstream file(entry.path());
        std::string line;
        for (int number = 1; std::getline(file, line); ++number) {
            for (auto match = std::sregex_iterator(line.begin(), line.end(), lookup); match != std::sregex_iterator();
                 ++match) {
                if ((*match)[2].matched) {
                    scan.keys.insert((*match)[3].str());
                    ((*match)[4].str() == "," ? scan.counted : scan.uncounted).insert((*match)[3].str());
                } else {
                    scan.unchecked.push_back(entry.path().string() + ":" + std::to_string(number));
                }
            }
        }
    }
    return scan;
}

std::unique_ptr<QTranslator> catalogue(const QString& language)
{
    auto translator = std::make_unique<QTranslator>();
    EXPECT_TRUE(translator->load(Translations::catalogue(language))) << language.toStdString();
    return translator;
}

TEST(TranslationsTest, EveryKeyTheCodeUsesHasATextInEveryLanguage)
{
    const KeyScan scan = scanSources(testing::sourcePath("app"));
    EXPECT_TRUE(scan.unchecked.empty()) << "a key that is not a literal: " << scan.unchecked.front();
    // The scan itself works: it finds keys that the views are known to use.
    ASSERT_TRUE(scan.keys.contains("error.database.title"));
    ASSERT_TRUE(scan.keys.contains("update.available "));

    for (const QString& language : Translations::languages()) {
        const auto translator = catalogue(language);
        for (const std::string& key : scan.keys) {
            const QString text = translator->translate(nullptr, key.c_str());
            EXPECT_FALSE(text.isEmpty()) << "\"" << key << "\" has no " << language.toStdString() << " text";
            // A key ending in a blank takes its arguments as %1, %2, ...; any other key takes none.
            EXPECT_EQ(text.contains(QStringLiteral("%1")), key.ends_with(' '))
                << "\"" << key << "\" in " << language.toStdString() << ": " << text.toStdString();
        }
    }
}

TEST(TranslationsTest, EveryCountedTextHasItsFormForOneInEveryLanguage)
{
    const KeyScan scan = scanSources(testing::sourcePath("app"));
    ASSERT_TRUE(scan.counted.contains("sidebar.queue.waiting "));
    for (const QString& language : Translations::languages()) {
        std::ifstream file(testing::sourcePath("app/i18n/corvane_" + language.toStdString() + ".ts"));
        std::stringstream catalogueText;
        catalogueText << file.rdbuf();
        const std::string text = catalogueText.str();
        for (const std::string& key : scan.counted) {
            // Without a count the catalogue gives the form for one.
            EXPECT_FALSE(scan.uncounted.contains(key)) << "\"" << key << "\" is also looked up without a count";
            // English and Swedish both have one form for one thing and one for several.
            const std::size_t entry = text.find("<message id=\"" + key + "\" numerus=\"yes\">");
            ASSERT_NE(entry, std::string::npos) << "\"" << key << "\" has no plural forms in " << language.toStdString();
            const std::string message = text.substr(entry, text.find("</message>", entry) - entry);
            std::size_t forms = 0;
            for (std::size_t at = message.find("<numerusform>"); at != std::string::npos;
                 at = message.find("<numerusform>", at + 1)) {
                ++forms;
            }
            EXPECT_EQ(forms, 2u) << "\"" << key << "\" in " << language.toStdString();
        }
    }
    const auto swedish = catalogue(QStringLiteral("sv"));
    EXPECT_EQ(swedish->translate(nullptr, "sidebar.queue.waiting ", nullptr, 1), QStringLiteral("%1 ändring väntar"));
    EXPECT_EQ(swedish->translate(nullptr, "sidebar.queue.waiting ", nullptr, 7), QStringLiteral("%1 ändringar väntar"));
}

// Takes out the translators a test installed, whatever the test's outcome.
class InstalledTranslators {
public:
    InstalledTranslators()
        : before_(translators())
    {
    }
    ~InstalledTranslators()
    {
        for (QTranslator* translator : translators()) {
            if (!before_.contains(translator)) {
                QCoreApplication::removeTranslator(translator);
                std::unique_ptr<QTranslator> owned(translator);
            }
        }
    }

private:
    static QList<QTranslator*> translators() { return qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly); }

    QList<QTranslator*> before_;
};

TEST(TranslationsTest, LocaleChoosesItsLanguageAndOthersGetEnglish)
{
    struct Case {
        QLocale locale;
        QString quit;
    };
    const Case cases[] = {
        {QLocale(QLocale::Swedish, QLocale::Sweden), QStringLiteral("Avsluta Corvane")},
        {QLocale(QLocale::Swedish, QLocale::Finland), QStringLiteral("Avsluta Corvane")},
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("Quit Corvane")},
        {QLocale(QLocale::NorwegianBokmal, QLocale::Norway), QStringLiteral("Quit Corvane")},
    };
    for (const auto& testCase : cases) {
        InstalledTranslators installed;
        Translations::install(*qApp, testCase.locale);
        EXPECT_EQ(qtTrId("error.database.quit"), testCase.quit) << testCase.locale.name().toStdString();
    }
}

}  // namespace
}  // namespace corvane

// Texts from mail are shown as written: the views' labels, message boxes and tooltips never read
// markup, checked on the widgets and, for every label and tooltip the views make, in their sources.
#include "TestPaths.h"
#include "Views/Alerts.h"
#include "Views/PlainLabel.h"
#include "Views/PlainToolTip.h"
#include "WidgetLookup.h"

#include <QLabel>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace corvane {
namespace {

namespace fs = std::filesystem;

const QString markup = QStringLiteral("<b>Eve</b><img src=\"/etc/x.png\">");

TEST(PlainTextTest, LabelsAndAlertsShowMarkupAsWritten)
{
    const PlainLabel label(markup);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.text(), markup);

    const std::unique_ptr<QMessageBox> box(Alerts::warning(markup, markup, nullptr));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    for (const QLabel* shown : box->findChildren<QLabel*>()) {
        if (shown->text() == markup) {
            EXPECT_EQ(shown->textFormat(), Qt::PlainText) << shown->objectName().toStdString();
        }
    }
}

TEST(PlainTextTest, ToolTipsShowTextAsWritten)
{
    const QString cases[] = {
        markup,
        QStringLiteral("<b>x</b><img src='/etc/x'>"),
        QStringLiteral("  <i>Eve</i> & Bob\n\n  <b>two</b>  spaces\tand a tab "),
        QStringLiteral("&lt;b&gt;literal entities&lt;/b&gt;"),
        QStringLiteral("Eve <eve@example.org>"),
        QStringLiteral("first line plain\n<b>second</b>"),
        QStringLiteral("offert.pdf"),
        QString(),
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(testing::shownToolTip(plainToolTip(text)), text);
    }
    // Without it Qt would render the markup and load the image.
    EXPECT_NE(testing::shownToolTip(markup), markup);
    // A text Qt already shows as written is left as it is, and an empty one shows no tooltip.
    EXPECT_EQ(plainToolTip(QStringLiteral("Eve <eve@example.org>")), QStringLiteral("Eve <eve@example.org>"));
    EXPECT_TRUE(plainToolTip(QString()).isEmpty());
}

struct Source {
    std::string name;
    std::string text;
};

std::vector<Source> viewSources()
{
    std::vector<Source> sources;
    for (const auto& entry : fs::recursive_directory_iterator(testing::sourcePath("app/Views"))) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) {
            std::ifstream file(entry.path());
            std::stringstream text;
            text << file.rdbuf();
            sources.push_back({entry.path().filename().string(), text.str()});
        }
    }
    return sources;
}

// A QLabel made directly shows a key or nothing (an icon) and is never given another text; every
// other label is a PlainLabel. Message boxes come from Alerts, which makes them plain; markup is
// read in one place only, the update notice's link, made from an encoded and escaped address.
TEST(PlainTextTest, EveryLabelAndMessageBoxOfTheViewsIsPlainText)
{
    static const std::regex direct(R"re((\w+)?\s*(=\s*|\()?new QLabel\b([^;]*))re");
    static const std::regex keyOrParent(R"re(^(\s*$|\(\s*(qtTrId\("[^"]*"\)\s*[,)]|\w+\s*\)|\))))re");
    static const std::regex box(R"re(new QMessageBox\b|QMessageBox\s+\w+\s*[({])re");
    static const std::regex richFormat(R"re(Qt::(RichText|AutoText|MarkdownText))re");
    std::vector<std::string> faults;
    int plainLabels = 0;
    for (const Source& source : viewSources()) {
        const std::string& text = source.text;
        for (auto match = std::sregex_iterator(text.begin(), text.end(), direct); match != std::sregex_iterator();
             ++match) {
            const std::string arguments = (*match)[3].str();
            const std::string variable = (*match)[1].str();
            if (!std::regex_search(arguments, keyOrParent, std::regex_constants::match_continuous)) {
                faults.push_back(source.name + ": a QLabel made with a text that is not a key: " + arguments);
            } else if (!variable.empty() && text.find(variable + "->setText(") != std::string::npos) {
                faults.push_back(source.name + ": the QLabel " + variable + " is given texts");
            }
        }
        if (source.name != "PlainLabel.h" && text.find("public QLabel") != std::string::npos) {
            faults.push_back(source.name + ": a label type that is not a PlainLabel");
        }
        if (source.name != "Alerts.cpp" && std::regex_search(text, box)) {
            faults.push_back(source.name + ": a message box not made by Alerts");
        }
        if (source.name != "UpdateNoticeBar.cpp" && std::regex_search(text, richFormat)) {
            faults.push_back(source.name + ": a text read as markup");
        }
        for (std::size_t at = text.find("new PlainLabel("); at != std::string::npos;
             at = text.find("new PlainLabel(", at + 1)) {
            ++plainLabels;
        }
    }
    for (const std::string& fault : faults) {
        ADD_FAILURE() << fault;
    }
    // The scan reads the views: it finds the labels they are known to make.
    EXPECT_GT(plainLabels, 100);
}

// A tooltip the views set is a localisation key or made by plainToolTip: as a widget's or an
// action's, as a model's tooltip role, or shown at once by QToolTip.
TEST(PlainTextTest, EveryToolTipOfTheViewsIsAKeyOrShownAsWritten)
{
    // An item's tooltip has its column first.
    static const std::regex set(R"re(setToolTip\((\s*\w+\s*,)?)re");
    static const std::regex shown(R"re(QToolTip::showText\([^,;]*,)re");
    static const std::regex keyOrPlain(R"re(\s*(qtTrId\("[^"]*"\)\s*[,)]|plainToolTip\())re");
    static const std::regex role(R"re(Qt::ToolTipRole)re");
    std::vector<std::string> faults;
    int toolTips = 0;
    for (const Source& source : viewSources()) {
        const std::string& text = source.text;
        for (const std::regex* call : {&set, &shown}) {
            for (auto match = std::sregex_iterator(text.begin(), text.end(), *call); match != std::sregex_iterator();
                 ++match) {
                ++toolTips;
                const auto rest = text.begin() + match->position() + match->length();
                if (!std::regex_search(rest, text.end(), keyOrPlain, std::regex_constants::match_continuous)) {
                    faults.push_back(source.name + ": a tooltip that is neither a key nor plain: "
                        + text.substr(match->position(), text.find(';', match->position()) - match->position()));
                }
            }
        }
        for (auto match = std::sregex_iterator(text.begin(), text.end(), role); match != std::sregex_iterator();
             ++match) {
            ++toolTips;
            // The role's case up to the next one, or the statement that names the role.
            const std::size_t at = match->position();
            const bool isCase = at >= 5 && text.compare(at - 5, 5, "case ") == 0;
            const std::size_t end = isCase ? text.find("case ", at + 1) : text.find(';', at);
            const std::size_t begin = isCase ? at : text.find_last_of(";{}", at) + 1;
            if (text.substr(begin, end - begin).find("plainToolTip(") == std::string::npos) {
                faults.push_back(source.name + ": a tooltip role not made by plainToolTip");
            }
        }
    }
    for (const std::string& fault : faults) {
        ADD_FAILURE() << fault;
    }
    // The scan finds the tooltips the views are known to set.
    EXPECT_GT(toolTips, 25);
}

}  // namespace
}  // namespace corvane

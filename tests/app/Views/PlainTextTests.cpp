// Texts from mail are shown as written: the views' labels and message boxes never read markup,
// checked on the widgets and, for every label the views make, in their sources.
#include "TestPaths.h"
#include "Views/Alerts.h"
#include "Views/PlainLabel.h"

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

}  // namespace
}  // namespace corvane

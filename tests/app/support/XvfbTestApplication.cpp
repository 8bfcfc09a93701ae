// One QApplication for every test of a program, on a private Xvfb display (the web view does not
// render reliably on the offscreen platform) and in English.
#include "App/Translations.h"
#include "Views/Reader/ReaderSchemes.h"
#include "XvfbDisplay.h"

#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

#include <memory>

namespace {

class XvfbApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        display_ = std::make_unique<corvane::testing::XvfbDisplay>();
        display_->useForThisProcess();
        corvane::ReaderSchemes::registerAll();
        application_ = std::make_unique<QApplication>(argc_, argv_);
        corvane::Translations::install(*application_, QLocale(QLocale::English));
    }

    void TearDown() override
    {
        application_.reset();
        display_.reset();
    }

private:
    int argc_ = 1;
    char name_[16] = "corvane-tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<corvane::testing::XvfbDisplay> display_;
    std::unique_ptr<QApplication> application_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new XvfbApplicationEnvironment);

}  // namespace

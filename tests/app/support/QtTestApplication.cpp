// One QApplication for every test of a program, on the offscreen platform and in English.
#include "App/Translations.h"
#include "Views/Reader/ReaderSchemes.h"

#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

#include <memory>

namespace {

class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Qt chooses its platform plugin while the application is constructed, so setting this any
        // later would have no effect.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        corvane::ReaderSchemes::registerAll();
        application_ = std::make_unique<QApplication>(argc_, argv_);
        corvane::Translations::install(*application_, QLocale(QLocale::English));
    }

    void TearDown() override { application_.reset(); }

private:
    // QApplication holds argc by reference and argv by pointer, so both must live as long as
    // application_.
    int argc_ = 1;
    char name_[16] = "corvane-tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

// Registered during static initialisation, before main() runs; GoogleTest owns and deletes the
// environment.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace

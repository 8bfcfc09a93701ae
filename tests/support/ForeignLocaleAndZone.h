#pragma once

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <locale>
#include <optional>
#include <string>

namespace corvane {

// For the life of the object the process runs in Asia/Kolkata (UTC+05:30) and with a global
// C++ locale that writes numbers as "1.234,5"; both are restored on destruction. Only C and
// C.UTF-8 exist here, so the C locale is set to C.UTF-8 and the number punctuation comes
// from a custom facet.
class ForeignLocaleAndZone {
public:
    ForeignLocaleAndZone()
    {
        if (const char* zone = std::getenv("TZ")) {
            savedZone_ = zone;
        }
        setenv("TZ", "Asia/Kolkata", 1);
        tzset();
        savedCLocale_ = std::setlocale(LC_ALL, nullptr);
        std::setlocale(LC_ALL, "C.UTF-8");
        savedLocale_ = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    }

    ForeignLocaleAndZone(const ForeignLocaleAndZone&) = delete;
    ForeignLocaleAndZone& operator=(const ForeignLocaleAndZone&) = delete;

    ~ForeignLocaleAndZone()
    {
        std::locale::global(savedLocale_);
        std::setlocale(LC_ALL, savedCLocale_.c_str());
        if (savedZone_) {
            setenv("TZ", savedZone_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    struct CommaDecimal : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };

    std::optional<std::string> savedZone_;
    std::string savedCLocale_;
    std::locale savedLocale_;
};

}  // namespace corvane

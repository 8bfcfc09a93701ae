#pragma once

#include <string>

namespace corvane {

// One stored setting (table setting), keyed by its name.
struct Setting {
    std::string key;
    // The value as JSON text; SQL elsewhere compares this text directly.
    std::string valueJson;

    friend bool operator==(const Setting&, const Setting&) = default;
};

}  // namespace corvane

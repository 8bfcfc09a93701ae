#pragma once

#include <utility>

namespace corvane {

// The assignment rule of the model's observed fields: stores the value and answers true when it
// differs from the one before, so that an equal value signals nobody.
template <class Value>
bool assign(Value& field, Value value)
{
    if (field == value) {
        return false;
    }
    field = std::move(value);
    return true;
}

}  // namespace corvane

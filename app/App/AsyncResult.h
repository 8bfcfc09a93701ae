#pragma once

#include <exception>
#include <utility>
#include <variant>

namespace corvane {

// What a background operation of the services hands back to the GUI thread: its value, or the
// error it threw. Operations that produce nothing use std::monostate.
template <class Value>
class AsyncResult {
public:
    static AsyncResult success(Value value) { return AsyncResult(std::move(value)); }
    static AsyncResult failure(std::exception_ptr error) { return AsyncResult(std::move(error)); }

    bool succeeded() const noexcept { return std::holds_alternative<Value>(content_); }
    // Rethrows the error of a failed operation.
    const Value& value() const
    {
        if (const auto* error = std::get_if<std::exception_ptr>(&content_)) {
            std::rethrow_exception(*error);
        }
        return std::get<Value>(content_);
    }
    // Null for a successful operation.
    std::exception_ptr error() const noexcept
    {
        const auto* error = std::get_if<std::exception_ptr>(&content_);
        return error ? *error : nullptr;
    }

private:
    explicit AsyncResult(Value value)
        : content_(std::in_place_type<Value>, std::move(value))
    {
    }
    explicit AsyncResult(std::exception_ptr error)
        : content_(std::in_place_type<std::exception_ptr>, std::move(error))
    {
    }

    std::variant<Value, std::exception_ptr> content_;
};

}  // namespace corvane

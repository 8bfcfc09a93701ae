#pragma once

#include "Providers/MailServerError.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvane::testing {

// The MailServerError the operation throws; a test failure when it throws none.
inline MailServerError errorOf(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const MailServerError& error) {
        return error;
    }
    ADD_FAILURE() << "no MailServerError";
    return MailServerError::other("none");
}

}  // namespace corvane::testing

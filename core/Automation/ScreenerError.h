#pragma once

#include <stdexcept>

namespace corvane {

// Why a screener folder was refused. It carries no user text.
class ScreenerError : public std::runtime_error {
public:
    enum class Case {
        // Blocking needs a folder: none was given and the account has none.
        noFolder,
        // Missing, of another account, the inbox, or no folder mail may be filed in.
        invalidFolder,
        // Trash or spam.
        deletingFolder,
    };

    explicit ScreenerError(Case kind);

    Case kind() const noexcept { return kind_; }

    friend bool operator==(const ScreenerError& lhs, const ScreenerError& rhs) noexcept
    {
        return lhs.kind_ == rhs.kind_;
    }

private:
    Case kind_;
};

}  // namespace corvane

#pragma once

#include <stdexcept>

namespace corvane {

// Why a folder operation was refused before anything reached the store or a server. It carries
// no user text: the application shows each case through its own localisation key.
class FolderError : public std::runtime_error {
public:
    enum class Case { invalidName, duplicate, notManageable, invalidParent };

    explicit FolderError(Case kind);

    Case kind() const noexcept { return kind_; }

    friend bool operator==(const FolderError& lhs, const FolderError& rhs) noexcept { return lhs.kind_ == rhs.kind_; }

private:
    Case kind_;
};

}  // namespace corvane

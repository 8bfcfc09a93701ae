#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace corvane {

// Why opening could not bring the schema up to date. Other failures of the open sequence
// reach the caller as their own errors.
class DatabaseOpenError : public std::runtime_error {
public:
    enum class Case { migrationFailedRestored, migrationFailed, newerSchema };

    static DatabaseOpenError migrationFailedRestored(std::string underlying, std::filesystem::path backup);
    static DatabaseOpenError migrationFailed(std::string underlying);
    static DatabaseOpenError newerSchema();

    Case kind() const noexcept { return kind_; }
    // The failing migration's own description, for diagnosis.
    const std::string& underlying() const noexcept { return underlying_; }
    // The backup that was copied back, for migrationFailedRestored.
    const std::optional<std::filesystem::path>& backup() const noexcept { return backup_; }

private:
    DatabaseOpenError(Case kind, std::string underlying, std::optional<std::filesystem::path> backup);

    Case kind_;
    std::string underlying_;
    std::optional<std::filesystem::path> backup_;
};

}  // namespace corvane

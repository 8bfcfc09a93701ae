#pragma once

#include "BenchArguments.h"
#include "TemporaryDirectory.h"

#include <filesystem>
#include <optional>

namespace corvane::bench {

// The data folder a first-sync benchmark fills: --data-dir when given (it must not hold a
// database yet), otherwise a temporary folder removed at the end.
class SyncDataFolder {
public:
    explicit SyncDataFolder(const BenchArguments& arguments);

    const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::optional<testing::TemporaryDirectory> temporary_;
    std::filesystem::path path_;
};

}  // namespace corvane::bench

#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace pole {

class Database;

// True for a name that temporaryPathNextTo(target) gives (stem, "-", a braced
// GUID, extension), alone or with "-journal", "-wal" or "-shm" after it.
bool isTemporaryNameOf(std::string_view name, const std::filesystem::path& target);

// Removes the files beside `target` that interrupted writes of it left (see
// isTemporaryNameOf), except the paths in `keep`. Links and folders stay;
// errors are ignored.
void removeTemporariesOf(const std::filesystem::path& target, const std::vector<std::filesystem::path>& keep = {});

// Database::sweepLeftovers after a restore or an import, which it must not
// fail: a failure goes to the log.
void sweepLeftoversAfter(const Database& database, const std::vector<std::filesystem::path>& keep) noexcept;

}  // namespace pole

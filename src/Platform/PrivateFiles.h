#pragma once

#include <filesystem>

namespace pole::platform {

// From now on every file and folder the process creates is open to its owner
// only (umask 077): the database and its sidecars, settings, "sync.ini",
// backups and temporaries hold inspection data or secrets, and a data folder
// given on the command line may be readable by others. Each program calls it
// first at its entry.
void createFilesOwnerOnly();

// Copies source to a new file at target that only its owner may read or
// write, whatever the source's mode. False when target already exists;
// std::system_error on any other failure, leaving no target behind.
bool copyToNewPrivateFile(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace pole::platform

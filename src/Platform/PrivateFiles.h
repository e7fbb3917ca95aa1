#pragma once

namespace pole::platform {

// From now on every file and folder the process creates is open to its owner
// only (umask 077): the database and its sidecars, settings, "sync.ini",
// backups and temporaries hold inspection data or secrets, and a data folder
// given on the command line may be readable by others. Each program calls it
// first at its entry.
void createFilesOwnerOnly();

}  // namespace pole::platform

#pragma once

#include "Configuration/ConfigurationStore.h"

namespace pole::config {

// The configuration now in force, as one set: the files in force, the
// device's "settings.xml", the logo the branding names, the sync policy and
// "sync.ini".
FileSet collectCurrentConfiguration(const Locations& locations);

// Installs a set as a new version and makes it active in one move of
// "active.txt". Without `applyDeviceSettings` the device keeps its own
// "settings.xml"; a set without "sync.ini" keeps the device's. The first
// install also keeps the defaults as a baseline version to go back to.
void installConfiguration(const Locations& locations, FileSet set, bool applyDeviceSettings);

}  // namespace pole::config

#pragma once

#include "ConfigEditor/ui/SectionHost.h"
#include "UI/BusyHold.h"

#include <functional>
#include <memory>
#include <string>

namespace pole::platform {
class HttpsTransport;
}

namespace pole {

// What the connection test needs beyond the section host: the HTTPS
// transport and the editor's busy state, held for the test's duration.
struct SyncTestServices {
    std::shared_ptr<platform::HttpsTransport> transport;
    std::function<BusyHold()> holdBusy;
};

// The sync server form: the switch that turns sync off, the endpoint and
// the masked API key (each change rewrites the draft's "sync.ini"), the
// connection test and the removal of the sync configuration.
class SyncSection : public SectionView {
public:
    SyncSection(SectionHost& host, SyncTestServices services);
};

// Asks the server for a challenge with the endpoint and key, off the UI
// thread, with the editor busy meanwhile; the outcome goes to the status
// line, a failure also to "Connection failed". Changes nothing in the draft.
Detached testConnection(SectionHost& host, SyncTestServices services, std::string endpoint, std::string key);

}  // namespace pole

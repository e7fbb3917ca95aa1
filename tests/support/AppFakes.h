#pragma once

#include "App/ui/AppServices.h"
#include "FakeDocumentOpener.h"
#include "FakeFileChooser.h"
#include "FakeFolderRemoval.h"
#include "FakeHttpsTransport.h"
#include "FakeLocationSource.h"
#include "RecordingAccessEngine.h"
#include "SyntheticCamera.h"
#include "TestSupport.h"

#include <memory>

namespace norv::test {

// Every outside service of the application faked, each kept typed for the
// test to drive and inspect: file dialogs answered from a queue, documents
// recorded and not opened, no position until told, no camera, real folder
// removal unless told to fail, an Access engine that records its calls, an
// HTTPS transport answering from a script, and
// serial ports under a private device folder where the test may put
// pseudo-terminals. The port scan runs this program's own probe over that
// folder.
struct AppFakes {
    AppFakes();

    // The bundle handed to the application's constructor.
    pole::AppServices services() const;

    std::shared_ptr<FakeFileChooser> fileChooser = std::make_shared<FakeFileChooser>();
    std::shared_ptr<FakeDocumentOpener> documentOpener = std::make_shared<FakeDocumentOpener>(true);
    std::shared_ptr<FakeLocationSource> locationSource = std::make_shared<FakeLocationSource>();
    std::shared_ptr<SyntheticCamera> camera = std::make_shared<SyntheticCamera>();
    std::shared_ptr<FakeFolderRemoval> folderRemoval = std::make_shared<FakeFolderRemoval>();
    std::shared_ptr<RecordingAccessEngine> accessEngine = std::make_shared<RecordingAccessEngine>();
    // The sync server: answers 200 with an empty body until told otherwise.
    std::shared_ptr<FakeHttpsTransport> transport = std::make_shared<FakeHttpsTransport>();
    // When set, the application reaches this server instead of `transport`.
    std::shared_ptr<pole::platform::HttpsTransport> server;
    // The weather service: a transport of its own, answering 200 with an
    // empty body until told otherwise.
    pole::WeatherServiceAccess weather{std::make_shared<FakeHttpsTransport>(), {}};
    // The serial devices' folder ("ttyS*", "ttyUSB*" and the like).
    std::shared_ptr<TempDir> devices = std::make_shared<TempDir>();
    pole::GpsPortScanSetup portScan;
    pole::AppEnvironment environment;
};

}  // namespace norv::test

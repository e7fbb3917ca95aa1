#pragma once

#include "App/FileOperations.h"
#include "App/ui/HomeRoom.h"
#include "App/ui/HomeScreen.h"
#include "App/ui/ScreenContext.h"
#include "App/ui/TabletMode.h"
#include "AppFakes.h"
#include "AppOutside.h"
#include "Configuration/DeviceSettings.h"
#include "Configuration/Folders.h"
#include "OwnContext.h"
#include "ScreenTest.h"
#include "UI/Detached.h"

#include <cstdint>
#include <optional>
#include <string>

namespace norv::test {

// The tablet room alone over a window of the test's own, in the tablet
// layout at tablet size on the records of the data folder, for the crew
// "Pat Lee" (of `customer` when one is named). What it asks of the other rooms does nothing but
// count the sync runs and the settings windows asked for. Nothing is shown
// until the test shows the tablet screen.
class OwnTabletTest : public ScreenTest {
protected:
    explicit OwnTabletTest(const std::string& customer = {}) : written(crewSettings(customer)) {
        own.context().dialogs().window()->resize(1280, 800);
    }
    ~OwnTabletTest() override {
        for (int i = 0; i < 10; ++i) {
            if (pole::ui::ContentDialog* dialog = openDialog()) dialog->reject();
            if (dialogsClosed()) break;
        }
    }

    norv::test::AppFakes fakes;
    const bool written;
    OwnContext own{fakes, pole::Mode::Tablet};
    int syncs = 0;
    int settingsWindows = 0;
    pole::HomeRoom home{own.context().partsFor<pole::HomeRoom::Parts>(),
                        idleHomeCalls()};
    pole::TabletMode tablet{own.context().partsFor<pole::TabletMode::Parts>(),
                            home,
                            pole::TabletCalls{.applySettings = [](pole::DeviceSettings) {},
                                              .fileOperation = [](pole::FileOperation) -> pole::Detached { co_return; },
                                              .exportPdfReport = []() -> pole::Detached { co_return; },
                                              .clearRecords = []() -> pole::Detached { co_return; },
                                              .tabletSettings = [this]() -> pole::Detached {
                                                  ++settingsWindows;
                                                  co_return;
                                              },
                                              .syncData = [this]() -> pole::Detached {
                                                  ++syncs;
                                                  co_return;
                                              }}};

private:
    static bool crewSettings(const std::string& customer) {
        pole::DeviceSettings given;
        given.inspector = "Pat Lee";
        given.timeZone = "Eastern Standard Time";
        if (!customer.empty()) given.customer = customer;
        given.mode = "Tablet";
        given.save(pole::settingsPath());
        return true;
    }
};

}  // namespace norv::test

#pragma once

#include "App/ui/TabletScreen.h"
#include "App/ui/TimesheetScreen.h"
#include "AppFixture.h"
#include "AppOutside.h"
#include "HomeFixture.h"
#include "OutsideSteps.h"

#include <QSize>

namespace norv::test {

// The field program started on the tablet layout, at the tablet size or
// the size the test last gave its window.
class TabletLaunchTest : public HomeTest {
protected:
    TabletLaunchTest() {
        applyChanged(app, [](pole::DeviceSettings& s) { s.mode = "Tablet"; });
        resizeWindow(size_);
    }

    void resizeWindow(QSize size) {
        size_ = size;
        HomeTest::resizeWindow(size);
    }
    // The program started again on the files it left: the tablet screen on a
    // page drawn anew from the records.
    void showTablet() {
        restart();
        HomeTest::resizeWindow(size_);
        settle();
        EXPECT_TRUE(showing<pole::TabletScreen>()) << "the start-up shows the tablet screen";
    }
    // From the tablet screen to the timesheet and back by RECORDS, as the
    // crew goes: the page kept, on a new form. False when the ribbon does not
    // lead there and back.
    static bool visitTimesheet() {
        if (!chooseOnRibbon("timesheet") || !waitUntil([] { return showing<pole::TimesheetScreen>(); }))
            return false;
        if (!chooseOnRibbon("records") || !waitUntil([] { return showing<pole::TabletScreen>(); })) return false;
        settle();
        return true;
    }

private:
    QSize size_{1280, 800};
};

}  // namespace norv::test

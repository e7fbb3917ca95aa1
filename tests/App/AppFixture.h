#pragma once

#include "App/ui/App.h"
#include "App/ui/MainWindow.h"
#include "ScreenTest.h"

#include <QLabel>

namespace norv::test {

// An application object with its window and content, as after launch.
class AppTest : public ScreenTest {
protected:
    AppTest() {
        app.createMainWindow();
        app.createWindowContent();
        app.window->resize(390, 844);
        app.window->show();
    }

    // The status line is shown within the window (the window itself may be hidden).
    bool statusShown() const { return !app.statusText->isHidden(); }

    pole::App app;
};

}  // namespace norv::test

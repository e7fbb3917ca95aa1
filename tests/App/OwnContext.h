#pragma once

#include "AppFakes.h"
#include "AppOutside.h"
#include "App/Mode.h"
#include "App/ui/HomeRoom.h"
#include "App/ui/MainWindow.h"
#include "App/ui/ScreenContext.h"
#include "Configuration/DeviceSettings.h"
#include "Configuration/Folders.h"

#include <QLabel>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace norv::test {

// The shared state of the rooms as a test of one room makes it: the fakes'
// services, a main window of its own with the page the screens are built in
// and the status line under it (shown, so that the room's screens and
// dialogs open in it as they do in the program), the settings of the
// settings file in force in `mode` and the records of the data folder open.
// Nothing of the program's other rooms exists: a test presses the room's
// screens, found in the window as `AppOutside.h` finds them.
class OwnContext {
public:
    explicit OwnContext(const AppFakes& fakes, pole::Mode mode = pole::Mode::Handheld)
        : context_(fakes.services(), {.configured = [] { return false; }, .disabled = [] { return false; }}) {
        pole::DeviceSettings settings = pole::readSettings(pole::settingsPath());
        settings.mode = mode == pole::Mode::Handheld ? "Handheld" : "Tablet";
        context_.inForce().use(std::move(settings));
        context_.openDatabase().use(openRecords());
        context_.dialogs().useWindow(std::make_unique<pole::MainWindow>([] { return true; },
                                                              [this] { return context_.inForce().mode() == pole::Mode::Tablet; }));
        line_ = new QLabel;
        line_->setObjectName("statusText");
        context_.status().attach(line_);
        context_.dialogs().window()->setCentralWidget(context_.screens().createPage(line_));
        context_.screens().applyChrome();
        context_.dialogs().window()->resize(390, 844);
        context_.dialogs().window()->show();
    }
    ~OwnContext() {
        context_.screens().leave();
        context_.dialogs().useWindow(nullptr);
    }
    OwnContext(const OwnContext&) = delete;
    OwnContext& operator=(const OwnContext&) = delete;

    pole::ScreenContext& context() { return context_; }
    // What the room last wrote in the status line.
    QString status() const { return line_ ? line_->text() : QString(); }

private:
    pole::ScreenContext context_;
    // Owned by the window.
    QPointer<QLabel> line_;
};

// The busy state of `context`, as a room that holds it is given it.
inline pole::BusyCount& busyOf(pole::ScreenContext& context) {
    struct Busy {
        pole::BusyCount& busy;
    };
    return context.partsFor<Busy>().busy;
}

// What HOME made alone asks of the other rooms, answered by nothing; a
// save asked for succeeds.
inline pole::HomeCalls idleHomeCalls() {
    return {.showHome = [](std::optional<std::int64_t>) {},
            .showHeader = [] {},
            .showPole = [] {},
            .showFiles = [] {},
            .showSettings = [](bool) {},
            .saveCurrentInspection = [] { return true; },
            .deleteRecord = [](std::int64_t, std::string, std::string, std::optional<std::int64_t>)
                -> pole::Detached { co_return; },
            .requestTabletAction = [](std::string) {}};
}

}  // namespace norv::test

#pragma once

#include "AppFakes.h"
#include "AppOutside.h"
#include "App/Mode.h"
#include "App/ui/MainWindow.h"
#include "App/ui/ScreenContext.h"
#include "Configuration/DeviceSettings.h"
#include "Configuration/Folders.h"

#include <QLabel>

#include <memory>
#include <string>

namespace norv::test {

// The shared state of the rooms as a test of one room makes it: the fakes'
// services, a main window of its own (shown, so the room's dialogs open in
// it as they do in the program), the settings of the settings file in force
// in `mode`, the records of the data folder open and a status line the test
// reads. Nothing of the program's other rooms exists.
class OwnContext {
public:
    explicit OwnContext(const AppFakes& fakes, pole::Mode mode = pole::Mode::Handheld)
        : context_(fakes.services(), {}) {
        context_.status().attach(&line_);
        pole::DeviceSettings settings = pole::readSettings(pole::settingsPath());
        settings.mode = mode == pole::Mode::Handheld ? "Handheld" : "Tablet";
        context_.useSettings(std::move(settings));
        context_.useDatabase(openRecords());
        context_.useWindow(std::make_unique<pole::MainWindow>([] { return true; },
                                                              [this] { return context_.mode() == pole::Mode::Tablet; }));
        context_.window()->resize(390, 844);
        context_.window()->show();
    }
    ~OwnContext() { context_.useWindow(nullptr); }
    OwnContext(const OwnContext&) = delete;
    OwnContext& operator=(const OwnContext&) = delete;

    pole::ScreenContext& context() { return context_; }
    // What the room last wrote in the status line.
    QString status() const { return line_.text(); }

private:
    QLabel line_;
    pole::ScreenContext context_;
};

}  // namespace norv::test

#pragma once

#include "App/ui/App.h"
#include "AppOutside.h"
#include "AppFakes.h"
#include "App/ui/MainWindow.h"
#include "App/ui/Screen.h"
#include "App/Mode.h"
#include "UI/ui/ContentDialog.h"
#include "Configuration/Folders.h"
#include "ScreenTest.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

#include <cmath>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace norv::test {

// A screen with nothing on it that counts how many of its kind are alive.
template <pole::ScreenId Id>
class PlainScreen : public pole::Screen {
public:
    static constexpr pole::ScreenId id = Id;
    static constexpr const char* label = "PLAIN";

    explicit PlainScreen(int& alive) : alive_(alive) { ++alive_; }
    ~PlainScreen() override { --alive_; }

private:
    int& alive_;
};

// The field program as a person's machine starts it: made from the fakes
// bundle and launched on the files its data folder holds, its window then
// restored and moved to the top left corner of the screen at the handheld
// size of 390 x 844.
class LaunchedApp {
public:
    explicit LaunchedApp(const AppFakes& fakes) : fakes_(fakes) { launch(); }
    LaunchedApp(const LaunchedApp&) = delete;
    LaunchedApp& operator=(const LaunchedApp&) = delete;

    operator pole::App&() { return *app_; }
    pole::App* operator->() { return app_.get(); }

    // Closes the program and launches it again on the files it left, as
    // changed since.
    void restart() {
        app_.reset();
        launch();
    }

private:
    void launch() {
        app_ = std::make_unique<pole::App>(fakes_.services());
        app_->onLaunched();
        pole::MainWindow& window = *norv::test::mainWindow();
        if (window.isMaximized()) window.showNormal();
        window.move(0, 0);
        window.resize(390, 844);
    }

    const AppFakes& fakes_;
    std::unique_ptr<pole::App> app_;
};

// Writes the settings in force with `change` made to them to the settings
// file and launches the program again on them: what a record not saved
// held is gone, and the start-up shows the home of the layout.
inline void applyChanged(LaunchedApp& app, const std::function<void(pole::DeviceSettings&)>& change) {
    pole::DeviceSettings changed = settingsInForce();
    change(changed);
    changed.save(pole::settingsPath());
    app.restart();
}

// The program launched from the fakes bundle. A fixture that needs other
// fakes changes them in `adjust`; the files the program reads at start
// (the settings file, the records, the configuration folders) are put in
// the data folder by `prepare`. Both run before the program is made.
class AppTest : public ScreenTest {
protected:
    using Adjust = std::function<void(AppFakes&)>;
    using Prepare = std::function<void()>;

    explicit AppTest(const Adjust& adjust = {}, const Prepare& prepare = {})
        : fakes(made(adjust, prepare)), app(fakes) {}

    // What still awaits a dialog goes on before the application goes.
    ~AppTest() override {
        for (int i = 0; i < 10; ++i) {
            if (pole::ui::ContentDialog* dialog = openDialog()) dialog->reject();
            if (norv::test::dialogsClosed()) break;
        }
    }

    // The status line is shown within the window (the window itself may be hidden).
    bool statusShown() const { return !norv::test::statusLabel()->isHidden(); }
    // Resizes the shown window and waits until its size has settled: in the
    // tablet layout the window takes the tablet proportion, within the
    // screen, a moment after each resize.
    void resizeWindow(QSize size) {
        pole::MainWindow& window = *norv::test::mainWindow();
        window.resize(size);
        if (norv::test::settingsInForce().mode != "Tablet" || window.isMaximized()) return;
        EXPECT_TRUE(waitUntil([&] { return inTabletProportion(window); }, 5000))
            << "the window size settles: " << window.width() << "x" << window.height();
    }
    // The client area below the caption band keeps 1008 : 592.
    static bool inTabletProportion(const QWidget& window) {
        return std::abs(window.height() - 34 - window.width() * 592.0 / 1008.0) <= 1.0;
    }

    // The program closes and starts again on the files of the data folder.
    void restart() { app.restart(); }

    AppFakes fakes;
    // Answers the file dialogs of `app`.
    std::shared_ptr<FakeFileChooser> fileChooser = fakes.fileChooser;
    // Removes the media folder for real unless told to fail.
    std::shared_ptr<FakeFolderRemoval> folderRemoval = fakes.folderRemoval;
    LaunchedApp app;

private:
    static AppFakes made(const Adjust& adjust, const Prepare& prepare) {
        AppFakes chosen;
        if (adjust) adjust(chosen);
        if (prepare) prepare();
        return chosen;
    }
};

// The configuration folders of the test's program and data folders.
inline void inForce(AppFakes& fakes) {
    fakes.environment = {pole::assetsDirectory(), pole::dataDirectory()};
}

// The configuration folders of a program folder of the test's own, a copy
// of the shipped assets in the test's folder with `change` made to it, and
// of the test's data folder.
inline std::function<void(AppFakes&)> inForceWithProgram(std::function<void(const std::filesystem::path&)> change) {
    return [change = std::move(change)](AppFakes& fakes) {
        const std::filesystem::path program = pole::dataDirectory() / "program";
        std::filesystem::create_directories(program.parent_path());
        std::filesystem::copy(sourceDir() / "assets", program, std::filesystem::copy_options::recursive);
        change(program);
        fakes.environment = {program, pole::dataDirectory()};
    };
}

}  // namespace norv::test

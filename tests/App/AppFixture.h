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

// An application object made from the fakes bundle, with its window and
// content as after launch. A fixture that needs other fakes changes them
// in `adjust`, before the application is made with them.
class AppTest : public ScreenTest {
protected:
    using Adjust = std::function<void(AppFakes&)>;

    explicit AppTest(const Adjust& adjust = {}) : fakes(made(adjust)), app(fakes.services()) {
        app.createMainWindow();
        app.createWindowContent();
        norv::test::mainWindow()->resize(390, 844);
        norv::test::mainWindow()->show();
    }

    // What still awaits a dialog goes on before the application goes.
    ~AppTest() override {
        for (int i = 0; i < 10; ++i) {
            if (pole::ui::ContentDialog* dialog = openDialog()) dialog->reject();
            if (norv::test::dialogsClosed()) break;
        }
    }

    // The interfaces the screens call the application through.
    pole::ScreenActions& actions() { return app; }
    pole::ScreenNavigator& navigator() { return app; }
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

    AppFakes fakes;
    // Answers the file dialogs of `app`.
    std::shared_ptr<FakeFileChooser> fileChooser = fakes.fileChooser;
    // Removes the media folder for real unless told to fail.
    std::shared_ptr<FakeFolderRemoval> folderRemoval = fakes.folderRemoval;
    pole::App app;

private:
    static AppFakes made(const Adjust& adjust) {
        AppFakes chosen;
        if (adjust) adjust(chosen);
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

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
#include "StatusLineText.h"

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

// Puts the settings in force with `change` made to them, as a loaded or
// applied settings file does.
inline void changeSettings(pole::ScreenContext& context, const std::function<void(pole::DeviceSettings&)>& change) {
    pole::DeviceSettings changed = context.settings();
    change(changed);
    context.useSettings(std::move(changed));
}

// Puts the layout in force through the settings' mode.
inline void useLayout(pole::ScreenContext& context, pole::Mode mode) {
    changeSettings(context, [mode](pole::DeviceSettings& s) { s.mode = std::string(pole::modeText(mode)); });
}

// A dialog shown through the context's presenter and held open until
// closed, so that the context refuses other dialogs meanwhile.
class HeldDialog {
public:
    explicit HeldDialog(pole::ScreenContext& context)
        : context_(context), dialog_(new pole::ui::ContentDialog(context.window())) {
        dialog_->setTitle(QStringLiteral("Held"));
        dialog_->setCloseButtonText(QStringLiteral("Close"));
        show(context_, dialog_);
    }
    ~HeldDialog() { close(); }
    HeldDialog(const HeldDialog&) = delete;
    HeldDialog& operator=(const HeldDialog&) = delete;

    bool isOpen() const { return context_.dialogOpen(); }
    // Closes the dialog and waits until the context shows none.
    void close() {
        if (dialog_) dialog_->reject();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !context_.dialogOpen(); }, 10000));
        if (dialog_) delete dialog_.data();
    }

private:
    static pole::ui::Detached show(pole::ScreenContext& context, QPointer<pole::ui::ContentDialog> dialog) {
        co_await context.showDialog(*dialog);
    }

    pole::ScreenContext& context_;
    QPointer<pole::ui::ContentDialog> dialog_;
};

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

    // What every screen shares, as the screens receive it.
    pole::ScreenContext& context() { return app.context(); }
    const pole::ScreenContext& context() const { return app.context(); }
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
        if (app.context().mode() != pole::Mode::Tablet || window.isMaximized()) return;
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

// What keeps the application from beginning an action: work in progress, a
// dialog open or a sync running.
enum class Occupied { Busy, Dialog, Syncing };

// Keeps the application occupied for as long as it lives.
class Occupation {
public:
    Occupation(pole::ScreenContext& context, Occupied what) : context_(context), what_(what) {
        if (what == Occupied::Busy) context.setBusy(true);
        if (what == Occupied::Syncing) context.setSyncRunning(true);
        if (what == Occupied::Dialog) dialog_.emplace(context);
    }
    ~Occupation() {
        if (what_ == Occupied::Busy) context_.setBusy(false);
        if (what_ == Occupied::Syncing) context_.setSyncRunning(false);
        dialog_.reset();
    }
    Occupation(const Occupation&) = delete;
    Occupation& operator=(const Occupation&) = delete;

private:
    pole::ScreenContext& context_;
    Occupied what_;
    std::optional<HeldDialog> dialog_;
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

#pragma once

#include "App/ui/App.h"
#include "AppFakes.h"
#include "AppTestAccess.h"
#include "App/ui/MainWindow.h"
#include "App/ui/Screen.h"
#include "Configuration/Folders.h"
#include "ScreenTest.h"

#include <QLabel>

#include <functional>
#include <memory>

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
        context().window->resize(390, 844);
        context().window->show();
    }

    // What every screen shares, as the screens receive it.
    pole::ScreenContext& context() { return app.context(); }
    const pole::ScreenContext& context() const { return app.context(); }
    // The features' state the application keeps to itself.
    pole::AppFeatures& features() { return pole::AppTestAccess::features(app); }
    const pole::AppFeatures& features() const { return pole::AppTestAccess::features(app); }

    // The status line is shown within the window (the window itself may be hidden).
    bool statusShown() const { return !app.context().status.label()->isHidden(); }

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

}  // namespace norv::test

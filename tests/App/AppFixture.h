#pragma once

#include "App/ui/App.h"
#include "AppTestAccess.h"
#include "App/ui/MainWindow.h"
#include "App/ui/Screen.h"
#include "FakeFileChooser.h"
#include "FakeFolderRemoval.h"
#include "ScreenTest.h"

#include <QLabel>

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

// An application object with its window and content, as after launch.
class AppTest : public ScreenTest {
protected:
    AppTest() {
        app.createMainWindow();
        app.createWindowContent();
        app.context().window->resize(390, 844);
        app.context().window->show();
    }

    // The status line is shown within the window (the window itself may be hidden).
    bool statusShown() const { return !app.context().status.label()->isHidden(); }

    // Answers the file dialogs of `app`.
    std::shared_ptr<FakeFileChooser> fileChooser = std::make_shared<FakeFileChooser>();
    // Removes the media folder for real unless told to fail.
    std::shared_ptr<FakeFolderRemoval> folderRemoval = std::make_shared<FakeFolderRemoval>();
    pole::App app{withFakes()};
    // The features' state the application keeps to itself.
    pole::AppFeatures& features() { return pole::AppTestAccess::features(app); }
    const pole::AppFeatures& features() const { return pole::AppTestAccess::features(app); }

private:
    pole::AppServices withFakes() const {
        auto services = pole::AppServices::desktop();
        services.fileChooser = fileChooser;
        services.folderRemoval = folderRemoval;
        return services;
    }
};

}  // namespace norv::test

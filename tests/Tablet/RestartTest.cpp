/*
 * Runs the whole program twice in one process on the same data folder and checks that text typed
 * into an open record survives the end of the first run. Each run gets its steps as a callback,
 * and the database is read with sqlite between the runs, once the program has returned. The second
 * run then has to find the same draft again.
 */
#include "../App/AppOutside.h"
#include "App/ui/App.h"
#include "App/ui/MainWindow.h"
#include "App/ui/Startup.h"
#include "Configuration/Folders.h"
#include "Platform/KnownFolders.h"
#include "ScreenTest.h"
#include "TestSupport.h"
#include "UI/ui/ContentDialog.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using norv::test::Arguments;

// Starts the program on one data folder, in the tablet layout.
class RestartTest : public ::testing::Test {
protected:
    RestartTest() {
        // Has to be set before the application object exists, as Qt picks its platform plugin when
        // that is created.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        std::string text = norv::test::readFile(pole::platform::programFolder() / "settings.xml");
        const std::string shipped = "<Mode>Handheld</Mode>";
        // If the shipped settings lack this exact element, find gives npos and replace throws
        // std::out_of_range, so the test fails instead of running in another layout.
        text.replace(text.find(shipped), shipped.size(), "<Mode>Tablet</Mode>");
        fs::create_directories(dataFolder());
        norv::test::writeFile(dataFolder() / "settings.xml", text);
    }
    ~RestartTest() override { pole::setDataDirectoryOverride({}); }

    fs::path dataFolder() const { return data.path() / "data"; }

    // Returns the program's exit code. The callback stands in for the program's own run step and
    // returns 0 when the steps are done; a failed ASSERT inside `run` leaves only that lambda, so
    // the code is still 0 while the failure is recorded.
    int start(const std::function<void(pole::App&)>& run) {
        Arguments arguments({"NORV", "--data-dir", dataFolder().string()});
        pole::StartupOptions options;
        options.run = [&run](pole::App& app) {
            app.onLaunched();
            run(app);
            return 0;
        };
        options.showError = [](const std::string& text) { ADD_FAILURE() << text; };
        return pole::startApplication(arguments.count, arguments.pointers.data(), options);
    }

    // Taps the new-record cell and returns the pole number's editor.
    static QLineEdit* openNew() {
        QAbstractButton* cell = nullptr;
        // The panel may not exist yet just after launch, so a null one means to keep waiting. On a
        // timeout `cell` stays null and the caller gets nullptr.
        norv::test::waitUntil([&] {
            QWidget* content = norv::test::contentPanel();
            if (!content) return false;
            for (auto* button : content->findChildren<QAbstractButton*>())
                if (button->accessibleName() == "new + record 0" && button->isVisible()) cell = button;
            return cell != nullptr;
        });
        if (!cell) return nullptr;
        cell->click();
        QLineEdit* editor = nullptr;
        norv::test::waitUntil([&] {
            for (auto* box : norv::test::contentPanel()->findChildren<QLineEdit*>())
                if (box->accessibleName() == "Pole #" && box->isVisible()) editor = box;
            return editor != nullptr;
        });
        return editor;
    }

    norv::test::TestEnvironment data;
};

TEST_F(RestartTest, ClosingTheWindowWhileEditingLosesNothing) {
    EXPECT_EQ(start([](pole::App&) {
                  QLineEdit* pole = openNew();
                  ASSERT_NE(pole, nullptr);
                  // No Return follows, so the text is still uncommitted typing when the close is
                  // asked for.
                  QTest::keyClicks(pole, "K-1");
                  // The window asks first; the program then ends with the record open.
                  EXPECT_FALSE(norv::test::mainWindow()->close());
                  QPointer<pole::ui::ContentDialog> dialog = norv::test::waitForDialog();
                  ASSERT_NE(dialog, nullptr);
                  EXPECT_EQ(norv::test::titleOf(dialog), "Finish editing this record?");
                  ASSERT_TRUE(norv::test::pressDialogButton("Stay"));
                  // Let go by the program once it has its answer.
                  EXPECT_TRUE(norv::test::waitUntil([&] { return dialog.isNull(); }));
                  EXPECT_FALSE(norv::test::dialogShown());
                  EXPECT_TRUE(norv::test::mainWindow()->isVisible());
              }),
              0);
    // sqlite prints one line per row, so a second record would fail this comparison too.
    EXPECT_EQ(norv::test::sqlite(dataFolder() / "inspections.sqlite3", "SELECT status||':'||pole_number FROM inspections"),
              "Draft:K-1\n");

    EXPECT_EQ(start([](pole::App&) {
                  QLineEdit* pole = openNew();
                  ASSERT_NE(pole, nullptr);
                  EXPECT_EQ(pole->text(), "K-1") << "the draft is resumed with what was typed";
              }),
              0);
    // Still one row: the second tap on the new-record cell reopened the draft and added none.
    EXPECT_EQ(norv::test::sqlite(dataFolder() / "inspections.sqlite3", "SELECT count(*) FROM inspections"), "1\n");
}

}  // namespace

#include "ConfigEditor/ui/Editor.h"
#include "ConfigEditor/ui/EditorWindow.h"
#include "EditorDriver.h"
#include "EntryFixture.h"
#include "Platform/CurlHttpsTransport.h"

#include <QLineEdit>

#include <functional>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace editor = norv::test::editor;

// Both programs on one data folder: the configuration editor edits the
// configuration and exports it as NORV.cfg, an outside tool checks the
// archive, the field program installs it through its install flow and then
// shows what was edited.
class RoundTripTest : public norv::test::EntryTest {
public:
    // What a check may look at in the field program.
    using EntryTest::items;
    using EntryTest::openHeader;

protected:
    // One change made in the editor's window and what the field program
    // shows of it once the package is installed. Each editor form adds a
    // row to `steps` below.
    struct Step {
        const char* what;
        std::function<void(QWidget* editorWindow)> edit;
        std::function<void(RoundTripTest& field)> check;
    };

    // Fills the open entry dialog's boxes by caption and accepts it.
    static void fillAndAccept(const QString& title, const std::vector<std::pair<QString, QString>>& values) {
        pole::ui::ContentDialog* dialog = editor::waitForDialog(title);
        ASSERT_NE(dialog, nullptr);
        for (const auto& [caption, value] : values) {
            auto* box = editor::named<QLineEdit>(dialog, caption);
            ASSERT_NE(box, nullptr) << caption.toStdString();
            QTest::keyClicks(box, value);
        }
        editor::click(dialog, QStringLiteral("Accept"));
        editor::waitForNoDialog();
    }

    norv::test::TempDir out;
};

TEST_F(RoundTripTest, AnExportedPackageInstallsAndShowsTheEdits) {
    const std::vector<Step> steps{
        {"the customer list",
         [](QWidget* window) {
             editor::click(window, QStringLiteral("Customers"));
             editor::click(window, QStringLiteral("Add"));
             fillAndAccept(QStringLiteral("Add entry"), {{"Customer name", "Juniper Valley Electric"},
                                                         {"Address line 1", "12 Mill Road"},
                                                         {"City", "Ogallala"},
                                                         {"State", "NE"},
                                                         {"Postal code", "69153"}});
         },
         [](RoundTripTest& field) {
             field.openHeader();
             EXPECT_TRUE(field.items("Customer").contains(QStringLiteral("Juniper Valley Electric")))
                 << field.items("Customer").join(", ").toStdString();
         }},
    };

    // The editor: each edit, then the export.
    {
        auto chooser = std::make_shared<norv::test::FakeFileChooser>();
        pole::Editor configEditor(pole::EditorServices{chooser, std::make_shared<pole::platform::CurlHttpsTransport>()});
        configEditor.onLaunched();
        QWidget* window = configEditor.window();
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.edit(window);
        }
        editor::click(window, QStringLiteral("Export Configuration"));
        chooser->answers.push_back(out.path());
        editor::click(window, QStringLiteral("EXPORT NORV.cfg"));
        const QString exported = QString::fromStdString("Exported " + (out / "NORV.cfg").string());
        auto* status = window->findChild<QLabel*>(QStringLiteral("status"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return status->accessibleName() == exported; }, editor::waitMs))
            << status->accessibleName().toStdString();
        configEditor.window()->close();
    }

    const fs::path package = out / "NORV.cfg";
    const auto tested = norv::test::runCommand("python3 -m zipfile -t " + norv::test::shellQuote(package.string()));
    EXPECT_EQ(tested.exitCode, 0) << tested.output;

    // The field program: its install flow, then each check.
    fileChooser->answers.push_back(package);
    auto task = app.installConfiguration();
    pole::ui::ContentDialog* confirm = norv::test::waitForDialog();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->title(), QStringLiteral("Install configuration"));
    ASSERT_TRUE(norv::test::pressDialogButton("Install"));
    pole::ui::ContentDialog* done = norv::test::waitForDialog(20000);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->title(), QStringLiteral("Configuration installed"));
    ASSERT_TRUE(norv::test::pressDialogButton("Dismiss"));
    QCoro::waitFor(task);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.check(*this);
    }
}

}  // namespace

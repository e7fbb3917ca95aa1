#include "ConfigEditor/ui/Editor.h"
#include "ConfigEditor/ui/EditorWindow.h"
#include "ConfigEditor/ui/ExtensionDesigner.h"
#include "Configuration/CompanyBranding.h"
#include "Configuration/Folders.h"
#include "EditorDriver.h"
#include "EntryFixture.h"
#include "RecordSteps.h"
#include "Platform/CurlHttpsTransport.h"

#include <QCheckBox>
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
    using EntryTest::app;
    using EntryTest::box;
    using EntryTest::items;
    using EntryTest::openHeader;
    using EntryTest::saved;
    using EntryTest::settle;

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
    static void fillAndAccept(const QString& title, const std::vector<std::pair<QString, QString>>& values,
                              const QString& accept = QStringLiteral("Accept")) {
        pole::ui::ContentDialog* dialog = editor::waitForDialog(title);
        ASSERT_NE(dialog, nullptr);
        for (const auto& [caption, value] : values) {
            auto* box = editor::named<QLineEdit>(dialog, caption);
            ASSERT_NE(box, nullptr) << caption.toStdString();
            QTest::keyClicks(box, value);
        }
        editor::click(dialog, accept);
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
        {"the company branding",
         [](QWidget* window) {
             editor::click(window, QStringLiteral("Company & Branding"));
             auto* toggle = editor::named<QCheckBox>(window, QStringLiteral("Use custom document branding"));
             ASSERT_NE(toggle, nullptr);
             QTest::mouseClick(toggle, Qt::LeftButton);
             auto* name = editor::named<QLineEdit>(window, QStringLiteral("Company name"));
             ASSERT_NE(name, nullptr);
             QTest::keyClicks(name, QStringLiteral("Ridge Line Power"));
         },
         [](RoundTripTest&) {
             // The reports draw their header from what this reader gives.
             const auto company = pole::config::readCompanyBranding(pole::config::companyBrandingPath());
             EXPECT_TRUE(company.enabled);
             ASSERT_FALSE(company.addressLines().empty());
             EXPECT_EQ(company.addressLines().front(), "Ridge Line Power");
         }},
        {"a custom field",
         [](QWidget* window) {
             editor::click(window, QStringLiteral("EXT FIELDS"));
             pole::PaletteEntry* text = nullptr;
             for (auto* entry : window->findChildren<pole::PaletteEntry*>())
                 if (entry->isVisible() && entry->accessibleName() == QStringLiteral("Text")) text = entry;
             ASSERT_NE(text, nullptr);
             const QString payload = editor::draggedText(text);
             ASSERT_FALSE(payload.isEmpty());
             ASSERT_TRUE(editor::dropText(editor::named<QWidget>(window, QStringLiteral("Position 1, empty")), payload));
             fillAndAccept(QStringLiteral("Custom field"), {{"Field label", "Crossarm tag"}}, QStringLiteral("Add"));
         },
         [](RoundTripTest& field) {
             // CUSTOM FIELDS of a saved draft, as the crew opens it.
             ASSERT_TRUE(norv::test::openForEditing(field.saved("M-1", false).id));
             ASSERT_TRUE(norv::test::pressShown(QStringLiteral("CUSTOM FIELDS")));
             EXPECT_NE(field.box(QStringLiteral("Crossarm tag")), nullptr);
         }},
    };

    // The editor: each edit, then the export.
    {
        auto chooser = std::make_shared<norv::test::FakeFileChooser>();
        pole::Editor configEditor(pole::EditorServices{
            chooser, std::make_shared<pole::platform::CurlHttpsTransport>(pole::platform::CurlHttpsTrust{})});
        configEditor.onLaunched();
        QWidget* window = editor::editorWindow();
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
        window->close();
    }

    const fs::path package = out / "NORV.cfg";
    const auto tested = norv::test::runCommand("python3 -m zipfile -t " + norv::test::shellQuote(package.string()));
    EXPECT_EQ(tested.exitCode, 0) << tested.output;

    // The field program: its install flow from the settings page, then
    // each check.
    fileChooser->answers.push_back(package);
    openSettings();
    QAbstractButton* install = named("Install configuration file");
    ASSERT_NE(install, nullptr);
    QTest::mouseClick(install, Qt::LeftButton);
    pole::ui::ContentDialog* confirm = norv::test::waitForDialog();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(norv::test::titleOf(confirm), QStringLiteral("Install configuration"));
    ASSERT_TRUE(norv::test::pressDialogButton("Install"));
    pole::ui::ContentDialog* done = norv::test::waitForDialog(20000);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(norv::test::titleOf(done), QStringLiteral("Configuration installed"));
    ASSERT_TRUE(norv::test::pressDialogButton("Dismiss"));
    // The install ends on HOME once its message is done with.
    ASSERT_TRUE(norv::test::dialogsClosed());
    ASSERT_TRUE(norv::test::waitUntil([] { return norv::test::showing<pole::HomeScreen>(); }));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.check(*this);
    }
}

}  // namespace

#include "AppFixture.h"
#include "CadastralWarning.h"
#include "ConfigSetFixture.h"
#include "ConfigTestSupport.h"
#include "GpsReadings.h"
#include "KeyboardProbe.h"
#include "WeatherChecks.h"
#include "Configuration/Catalogs.h"
#include "Configuration/ConfigurationArchive.h"
#include "Configuration/Folders.h"
#include "Configuration/Files.h"
#include "Platform/Guid.h"
#include "Platform/PrivateFiles.h"
#include "Records/Leftovers.h"
#include "Records/ReferenceStore.h"
#include "UI/ui/VirtualKeyboard.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include <sys/stat.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace pole::ui;
using norv::test::AppTest;
using norv::test::ConfigSetFixture;
using norv::test::pressDialogButton;
using norv::test::readFile;
using norv::test::shellQuote;
using norv::test::waitForDialog;
using norv::test::waitUntil;
using norv::test::writeFile;

class InstallFlowTest : public AppTest {
protected:
    InstallFlowTest() {
        pole::installSyncIni();
        app.loadData();
    }

    fs::path data() const { return dataFolder() / "share" / "Ardvane"; }
    std::string active() const {
        const fs::path pointer = data() / "configuration" / "active.txt";
        return fs::exists(pointer) ? readFile(pointer) : std::string();
    }
    // Private copies of packages left in the data folder.
    int copiesLeft() const {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(data())) {
            if (entry.path().filename().string().starts_with("NORV-")) ++count;
        }
        return count;
    }

    // A package of the set's files, written by python's zipfile.
    fs::path package(const ConfigSetFixture& set) {
        const fs::path out = packages.path() / ("NORV" + std::to_string(++packageCount) + ".cfg");
        std::string command = "python3 " +
                              shellQuote((norv::test::sourceDir() / "tests/Configuration/make_package.py").string()) +
                              " " + shellQuote(out.string());
        for (const auto& file : set.files()) command += " " + shellQuote(file.string());
        EXPECT_EQ(norv::test::runCommand(command).exitCode, 0) << command;
        return out;
    }

    static void setSetting(const ConfigSetFixture& set, const std::string& key, const std::string& value) {
        std::string text = readFile(set.set() / "settings.xml");
        const std::string open = "<" + key + ">";
        const auto from = text.find(open) + open.size();
        text.replace(from, text.find("</" + key + ">") - from, value);
        set.write("settings.xml", text);
    }

    // Texts of the open dialog's content lines.
    static QStringList lines(ContentDialog* dialog) {
        QStringList texts;
        if (auto* only = qobject_cast<QLabel*>(dialog->content())) return {only->text()};
        for (QLabel* label : dialog->content()->findChildren<QLabel*>()) texts << label->text();
        return texts;
    }

    ContentDialog* expectMessage(const QString& title) {
        ContentDialog* dialog = waitForDialog();
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_EQ(norv::test::titleOf(dialog), title);
        }
        return dialog;
    }

    norv::test::PrivateLockFolder locks;
    norv::test::TempDir packages;
    int packageCount = 0;
    // The next answer of the file dialog.
    void offer(const fs::path& file) {
        chosen = file;
        fileChooser->answers.push_back(file);
    }
    int chooserCalls() const {
        for (QWidget* owner : fileChooser->owners) EXPECT_EQ(owner, app.context().window());
        for (const auto& request : fileChooser->requests) {
            EXPECT_EQ(request.kind, pole::ui::FileRequest::Kind::Open);
            EXPECT_EQ(request.patterns, QStringList{"*.cfg"});
        }
        return static_cast<int>(fileChooser->requests.size());
    }

    std::optional<fs::path> chosen;
};

TEST_F(InstallFlowTest, InstallsAPackageWithItsDeviceSettingsAndReloads) {
    ConfigSetFixture set;
    setSetting(set, "Mode", "Desktop");
    setSetting(set, "Inspector", "Dana Reyes");
    std::string species = readFile(set.set() / "SpeciesBrands.xml");
    species.replace(species.find("version=\"1\""), 11, "version=\"7\"");
    species.replace(species.find("  <Species"), 0, "  <Species code=\"RP\" name=\"Red Pine\"/>\n");
    set.write("SpeciesBrands.xml", species);
    offer(package(set));
    app.context().useDatabase(std::make_unique<pole::Database>(data() / "inspections.sqlite3", "", "", false));
    norv::test::CadastralWarning warning(app.context());
    warning.shownOnCompletion();
    ASSERT_FALSE(warning.shownOnCompletion()) << "shown once";
    const std::string before = active();
    // A weather fetch for the current record failed a moment ago: the next
    // one waits out its delay.
    pole::Inspection located = app.context().database()->createInspection();
    located.gps = norv::test::gpsAt(45.0, -93.0);
    app.context().database()->saveInspection(located);
    app.context().setCurrent(app.context().database()->loadInspection(located.id));
    norv::test::changeSettings(app.context(), [](pole::DeviceSettings& s) { s.advancedWeatherData = true; });
    norv::test::returnToWindow(app.context().window());
    ASSERT_EQ(norv::test::weatherRequests(fakes), 1U);
    norv::test::changeSettings(app.context(), [](pole::DeviceSettings& s) { s.advancedWeatherData = false; });

    auto task = actions().installConfiguration();
    ContentDialog* confirm = expectMessage("Install configuration");
    ASSERT_NE(confirm, nullptr);
    EXPECT_FALSE(app.context().busy()) << "not busy while asking";
    EXPECT_EQ(lines(confirm).size(), 2) << "no sync line without sync.ini";
    auto* apply = confirm->content()->findChild<QCheckBox*>();
    ASSERT_NE(apply, nullptr);
    EXPECT_EQ(apply->text(), "Apply included device settings");
    EXPECT_FALSE(apply->isChecked());
    QTest::mouseClick(apply, Qt::LeftButton);
    ASSERT_TRUE(pressDialogButton("Install"));

    ContentDialog* done = expectMessage("Configuration installed");
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(lines(done), QStringList{"Configuration is ready. Existing inspection records were retained."});
    EXPECT_FALSE(app.context().busy());
    ASSERT_TRUE(pressDialogButton("Dismiss"));
    QCoro::waitFor(task);

    EXPECT_NE(active(), before);
    EXPECT_EQ(app.context().settings().inspector, "Dana Reyes");
    EXPECT_EQ(app.context().mode(), pole::Mode::Tablet) << "Desktop runs the tablet layout";
    EXPECT_EQ(app.context().settings().mode, "Tablet") << "Desktop is normalised";
    EXPECT_EQ(app.context().screens().current(), pole::ScreenId::Tablet) << "no settings window: home is shown";
    norv::test::changeSettings(app.context(), [](pole::DeviceSettings& s) {
        s.mode = "Handheld";
        s.advancedWeatherData = true;
    });
    norv::test::returnToWindow(app.context().window());
    actions().refreshWeather();
    EXPECT_EQ(norv::test::weatherRequests(fakes), 2U) << "the weather schedule was reset";
    EXPECT_EQ(pole::config::readBrandCatalog(pole::assetsDirectory() / "SpeciesBrands.xml", "species").version, "7");
    // The open database took the new catalog and record defaults.
    const auto stored = pole::ReferenceStore(*app.context().database()).referenceValues("species");
    EXPECT_NE(std::find(stored.begin(), stored.end(), std::pair<std::string, std::string>{"RP", "Red Pine"}),
              stored.end());
    EXPECT_EQ(app.context().database()->inspector(), "Dana Reyes");
    EXPECT_EQ(copiesLeft(), 0);
    EXPECT_EQ(chooserCalls(), 1);
    EXPECT_TRUE(warning.shownOnCompletion()) << "the warnings shown were forgotten";
}

TEST_F(InstallFlowTest, UncheckedKeepsTheDeviceSettingsAndShowsTheSyncLine) {
    std::string device = readFile(data() / "settings.xml");
    device.replace(device.find("<VirtualKeyboardEnabled>false"), 29, "<VirtualKeyboardEnabled>true");
    writeFile(data() / "settings.xml", device);
    app.loadData();
    ASSERT_TRUE(norv::test::comesUpForTextBoxes(*app.context().keyboard()));
    ConfigSetFixture set;
    setSetting(set, "Mode", "Desktop");
    setSetting(set, "Inspector", "Dana Reyes");
    set.write("sync.ini", norv::test::syncIni("https://sync.example.com/device"));
    offer(package(set));
    // Installed from the settings page.
    navigator().showSettings(false);

    auto task = actions().installConfiguration();
    ContentDialog* confirm = expectMessage("Install configuration");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(lines(confirm).back(), "This configuration also replaces the sync server and API key.");
    ASSERT_TRUE(pressDialogButton("Install"));
    expectMessage("Configuration installed");
    ASSERT_TRUE(pressDialogButton("Dismiss"));
    QCoro::waitFor(task);

    EXPECT_EQ(app.context().mode(), pole::Mode::Handheld);
    EXPECT_EQ(app.context().settings().mode, "Handheld");
    EXPECT_EQ(app.context().settings().inspector, "");
    EXPECT_TRUE(norv::test::comesUpForTextBoxes(*app.context().keyboard()));
    EXPECT_EQ(app.context().screens().current(), pole::ScreenId::Home) << "no settings window: home is shown";
    EXPECT_NE(readFile(data() / "configuration" / active() / "sync.ini").find("sync.example.com"), std::string::npos);
    EXPECT_EQ(copiesLeft(), 0);
}

TEST_F(InstallFlowTest, DamagedPackageIsRefusedBeforeAnyConfirmation) {
    ConfigSetFixture set;
    offer(package(set));
    {
        std::fstream file(*chosen, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(200);
        file.put('#');
    }
    const std::string reason = norv::test::refusalOf<std::runtime_error>([&] { pole::config::importConfigurationArchive(*chosen); });
    ASSERT_FALSE(reason.empty());
    const std::string before = active();

    auto task = actions().installConfiguration();
    QCoro::waitFor(task);
    ContentDialog* message = expectMessage("Configuration not installed");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(lines(message), QStringList{QString::fromStdString(reason)});
    ASSERT_TRUE(pressDialogButton("Dismiss"));
    EXPECT_EQ(active(), before);
    EXPECT_EQ(copiesLeft(), 0);
    EXPECT_FALSE(app.context().busy());
}

TEST_F(InstallFlowTest, PackagesOverTwentyFourMegabytesAreNotCopied) {
    struct Case {
        std::uintmax_t size;
        bool refusedForSize;
    };
    for (const Case c : {Case{0x1800000, false}, Case{0x1800001, true}}) {
        SCOPED_TRACE(c.size);
        offer(packages.path() / "big.cfg");
        { std::ofstream create(*chosen); }
        fs::resize_file(*chosen, c.size);
        auto task = actions().installConfiguration();
        QCoro::waitFor(task);
        ContentDialog* message = expectMessage("Configuration not installed");
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(lines(message).front() == "NORV.cfg exceeds the 24 MB limit.", c.refusedForSize);
        ASSERT_TRUE(pressDialogButton("Dismiss"));
        waitUntil([this] { return !app.context().dialogOpen(); });
        EXPECT_EQ(copiesLeft(), 0);
    }
}

// A pick that is no file (a folder, a link that leads nowhere, a named
// pipe) is refused in the words used for a configuration file that cannot
// be read, and nothing is copied.
TEST_F(InstallFlowTest, APickThatIsNoFileCannotBeRead) {
    fs::create_directory(packages.path() / "folder.cfg");
    fs::create_symlink(packages.path() / "gone.cfg", packages.path() / "dangling.cfg");
    ASSERT_EQ(mkfifo((packages.path() / "pipe.cfg").c_str(), 0600), 0);
    const std::string before = active();
    for (const char* name : {"folder.cfg", "dangling.cfg", "pipe.cfg"}) {
        SCOPED_TRACE(name);
        offer(packages.path() / name);
        auto task = actions().installConfiguration();
        QCoro::waitFor(task);
        ContentDialog* message = expectMessage("Configuration not installed");
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(lines(message).join(u'\n').toStdString(), std::string("Cannot read ") + name);
        ASSERT_TRUE(pressDialogButton("Dismiss"));
        waitUntil([this] { return !app.context().dialogOpen(); });
        EXPECT_EQ(copiesLeft(), 0);
        EXPECT_EQ(active(), before);
    }
}

TEST_F(InstallFlowTest, CancellingChangesNothing) {
    const std::string before = active();
    // At the chooser.
    auto atChooser = actions().installConfiguration();
    QCoro::waitFor(atChooser);
    EXPECT_EQ(chooserCalls(), 1);
    EXPECT_EQ(norv::test::openDialog(), nullptr);

    // At the confirmation.
    ConfigSetFixture set;
    offer(package(set));
    auto atConfirmation = actions().installConfiguration();
    ASSERT_NE(expectMessage("Install configuration"), nullptr);
    EXPECT_EQ(copiesLeft(), 1) << "the private copy exists while asking";
    pole::sweepDataFolderTemporaries(data());  // another program starting meanwhile
    EXPECT_EQ(copiesLeft(), 1) << "and outlives another program's start";
    ASSERT_TRUE(pressDialogButton("Cancel"));
    QCoro::waitFor(atConfirmation);
    EXPECT_EQ(norv::test::openDialog(), nullptr) << "no message";
    EXPECT_EQ(active(), before);
    EXPECT_EQ(copiesLeft(), 0);
}

TEST_F(InstallFlowTest, TheCopyOfAKilledInstallGoesAtTheNextStart) {
    const std::string killed = "NORV-" + pole::platform::newGuid() + ".cfg";
    const std::vector<std::string> others = {"NORV-" + pole::platform::newGuid() + ".cfg.bak",
                                             "NORV-" + pole::platform::newGuid() + "-x.cfg"};
    for (const std::string& name : others) writeFile(data() / name, "PK");
    writeFile(data() / killed, "PK");
    // A copy killed while it was written, as the flow makes it.
    const fs::path chosen = packages.path() / "NORV.cfg";
    writeFile(chosen, std::string(65536, 'P'));
    ASSERT_TRUE(norv::test::killedWhileWriting(8192, [&] {
        (void)pole::platform::copyToNewPrivateFile(chosen, pole::temporaryPathNextTo(data() / "NORV.cfg"));
    }));
    ASSERT_EQ(copiesLeft(), static_cast<int>(others.size()) + 2);
    pole::sweepDataFolderTemporaries(data());
    EXPECT_FALSE(fs::exists(data() / killed));
    EXPECT_EQ(copiesLeft(), static_cast<int>(others.size()));
    for (const std::string& name : others) EXPECT_TRUE(fs::exists(data() / name)) << name;
}

TEST_F(InstallFlowTest, DoesNothingWhileBusyOrWhileADialogIsOpen) {
    ConfigSetFixture set;
    offer(package(set));
    for (norv::test::Occupied what : {norv::test::Occupied::Busy, norv::test::Occupied::Dialog}) {
        const norv::test::Occupation occupied(app.context(), what);
        auto task = actions().installConfiguration();
        EXPECT_TRUE(task.isReady());
    }
    EXPECT_EQ(chooserCalls(), 0);
    EXPECT_EQ(norv::test::openDialog(), nullptr);
}

}  // namespace

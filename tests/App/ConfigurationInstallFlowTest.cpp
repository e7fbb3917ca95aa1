#include "App/ui/ConfigurationInstallFlow.h"
#include "App/ui/DocumentationScreen.h"
#include "App/ui/HeaderScreen.h"
#include "App/ui/HomeScreen.h"
#include "App/ui/PoleScreen.h"
#include "App/ui/ScreenContext.h"
#include "App/ui/SettingsPage.h"
#include "App/ui/TabletScreen.h"
#include "AppFixture.h"
#include "ConfigSetFixture.h"
#include "ConfigTestSupport.h"
#include "GpsReadings.h"
#include "KeyboardProbe.h"
#include "Occupying.h"
#include "OwnContext.h"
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

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace pole::ui;
using norv::test::AppTest;
using norv::test::applyChanged;
using norv::test::ConfigSetFixture;
using norv::test::contentPanel;
using norv::test::mainWindow;
using norv::test::pressDialogButton;
using norv::test::readFile;
using norv::test::settingsInForce;
using norv::test::shellQuote;
using norv::test::showing;
using norv::test::statusText;
using norv::test::waitForDialog;
using norv::test::waitUntil;
using norv::test::writeFile;

// A package `out` of the set's files, written by python's zipfile.
fs::path makePackage(const fs::path& out, const ConfigSetFixture& set) {
    std::string command = "python3 " +
                          shellQuote((norv::test::sourceDir() / "tests/Configuration/make_package.py").string()) + " " +
                          shellQuote(out.string());
    for (const auto& file : set.files()) command += " " + shellQuote(file.string());
    EXPECT_EQ(norv::test::runCommand(command).exitCode, 0) << command;
    return out;
}

class InstallFlowTest : public AppTest {
protected:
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

    // A package of the set's files in the packages folder.
    fs::path package(const ConfigSetFixture& set) {
        return makePackage(packages.path() / ("NORV" + std::to_string(++packageCount) + ".cfg"), set);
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
    // Presses the message's Dismiss and waits until it is done with.
    static void dismiss(ContentDialog* message) {
        const QPointer<ContentDialog> shown = message;
        ASSERT_TRUE(pressDialogButton("Dismiss"));
        EXPECT_TRUE(waitUntil([&] { return shown.isNull(); })) << "the message is done with";
    }

    // Starts the install as the crew does: INSTALL on the settings page,
    // opened from HOME.
    static void startInstall() {
        ASSERT_TRUE(norv::test::goHome()) << "back to HOME";
        ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Settings"))) << "HOME offers the settings";
        ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Install configuration file")))
            << "the settings page offers the install";
    }
    // The install has ended: no dialog open, a home shown.
    static bool installEnded() {
        return waitUntil([] {
            return !norv::test::dialogShown() &&
                   (showing<pole::HomeScreen>() || showing<pole::TabletScreen>() ||
                    showing<pole::ui::SettingsPage>());
        });
    }
    // Opens the saved record `id` from HOME on POLE.
    static void openRecord(std::int64_t id) {
        ASSERT_TRUE(norv::test::freshHome() && norv::test::openForEditing(id)) << "record " << id << " opens";
    }
    // The main keyboard, a part of the window.
    static VirtualKeyboard& keyboard() { return *mainWindow()->findChild<VirtualKeyboard*>(); }
    // Whether the window shows the tablet layout: the ribbon above the page.
    static bool tabletLayout() { return !norv::test::ribbonBar()->isHidden(); }
    // A draft with a township group and no position, seeded in the records
    // file; with the location check on, completing it shows the
    // "GPS/Cadastral warning" while the application has not shown it for
    // the record yet. Its media folder is blocked, so each completion stops
    // at the drawing and the record stays a draft.
    static std::int64_t townshipDraft() {
        const std::unique_ptr<pole::Database> seeding = norv::test::openRecords();
        pole::Inspection draft = seeding->createInspection();
        pole::Header& header = draft.header;
        std::tie(header.inspector, header.weather, header.location, header.job_number) =
            std::tuple("Pat Lee", "Sunny", "Elm St", "A-1");
        std::tie(header.township, header.range_number, header.section) = std::tuple(12, 5, 9);
        draft.pole_number = "P-1";
        draft.fields = {{"vintage", "1975"}, {"species", "SP"}, {"preservative", "CCA"},
                        {"class", "4"},      {"height", "40"},  {"original", "40"}};
        draft.inspection_methods = {"Sound & Bore"};
        seeding->saveInspection(draft);
        const fs::path media = pole::dataDirectory() / "media" / std::to_string(draft.id);
        fs::create_directories(media.parent_path());
        writeFile(media, "in the way");
        return draft.id;
    }
    // Opens the record from HOME and completes it; true when the warning was
    // shown, which is then dismissed.
    bool warnedOnCompletion(std::int64_t id) {
        openRecord(id);
        // POLE's CONTINUE notes what it cannot check and goes on to NOTES.
        EXPECT_TRUE(norv::test::pressShown(QStringLiteral("Continue to Notes")));
        EXPECT_TRUE(waitUntil([] {
            ContentDialog* notice = norv::test::openDialog();
            if (notice && notice->isVisible() && norv::test::titleOf(notice) == "Circumference check unavailable")
                notice->reject();
            return !norv::test::dialogShown() && showing<pole::DocumentationScreen>();
        })) << "NOTES opens";
        EXPECT_TRUE(statusText().isEmpty()) << "a new screen, a clear status line";
        EXPECT_TRUE(norv::test::pressShown(QStringLiteral("Finished - save inspection")));
        const auto stoppedAtTheDrawing = [] { return statusText().startsWith("Drawing save failed: "); };
        // A warning due comes before the drawing.
        EXPECT_TRUE(waitUntil([&] { return norv::test::dialogShown() || stoppedAtTheDrawing(); }))
            << "the completion neither warned nor reached the drawing";
        ContentDialog* shown = norv::test::openDialog();
        const bool warned = shown && norv::test::titleOf(shown) == "GPS/Cadastral warning - may continue";
        if (shown) {
            EXPECT_TRUE(warned) << norv::test::titleOf(shown).toStdString();
            dismiss(shown);
        }
        EXPECT_TRUE(waitUntil(stoppedAtTheDrawing));
        return warned;
    }
    // Clicks the button of the page with that accessible name.
    static void click(const QString& name) {
        QAbstractButton* found = nullptr;
        for (auto* button : contentPanel()->findChildren<QAbstractButton*>()) {
            if (button->accessibleName() == name) found = button;
        }
        ASSERT_NE(found, nullptr) << name.toStdString();
        QTest::mouseClick(found, Qt::LeftButton);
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
        for (QWidget* owner : fileChooser->owners) EXPECT_EQ(owner, mainWindow());
        for (const auto& request : fileChooser->requests) {
            EXPECT_EQ(request.kind, pole::ui::FileRequest::Kind::Open);
            EXPECT_EQ(request.patterns, QStringList{"*.cfg"});
        }
        return static_cast<int>(fileChooser->requests.size());
    }

    std::optional<fs::path> chosen;
    // What the sqlite3 tool reads from the records file.
    std::string records(const std::string& sql) const { return norv::test::sqlite(data() / "inspections.sqlite3", sql); }
};

TEST_F(InstallFlowTest, InstallsAPackageWithItsDeviceSettingsAndReloads) {
    ConfigSetFixture set;
    setSetting(set, "Mode", "Desktop");
    setSetting(set, "Inspector", "Dana Reyes");
    std::string species = readFile(set.set() / "SpeciesBrands.xml");
    species.replace(species.find("version=\"1\""), 11, "version=\"7\"");
    species.replace(species.find("  <Species"), 0, "  <Species code=\"RP\" name=\"Red Pine\"/>\n");
    set.write("SpeciesBrands.xml", species);
    // The location check and advanced weather stay on, on the device and in
    // the package: changing either puts their own resets in motion.
    setSetting(set, "CheckGpsCadastral", "true");
    setSetting(set, "AdvancedWeatherData", "true");
    offer(package(set));
    applyChanged(app, [](pole::DeviceSettings& s) { s.checkGpsCadastral = true; });
    const std::int64_t township = townshipDraft();
    ASSERT_TRUE(warnedOnCompletion(township)) << "shown the first time";
    ASSERT_FALSE(warnedOnCompletion(township)) << "shown once";
    const std::string before = active();
    // A weather fetch for the current record failed a moment ago: the next
    // one waits out its delay. The record is opened from HOME.
    std::int64_t located = 0;
    {
        const std::unique_ptr<pole::Database> seeding = norv::test::openRecords("", "");
        pole::Inspection record = seeding->createInspection();
        record.gps = norv::test::gpsAt(45.0, -93.0);
        seeding->saveInspection(record);
        located = record.id;
    }
    applyChanged(app, [](pole::DeviceSettings& s) { s.advancedWeatherData = true; });
    openRecord(located);
    norv::test::returnToWindow(mainWindow());
    ASSERT_EQ(norv::test::weatherRequests(fakes), 1U);

    startInstall();
    ContentDialog* confirm = expectMessage("Install configuration");
    ASSERT_NE(confirm, nullptr);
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
    dismiss(done);
    ASSERT_TRUE(installEnded());

    EXPECT_NE(active(), before);
    EXPECT_EQ(settingsInForce().inspector, "Dana Reyes");
    EXPECT_TRUE(tabletLayout()) << "Desktop runs the tablet layout";
    EXPECT_EQ(settingsInForce().mode, "Tablet") << "Desktop is normalised";
    EXPECT_TRUE(showing<pole::TabletScreen>()) << "no settings window: home is shown";
    // Back to the handheld layout by the page's mode switch; HEADER of the
    // record located refreshes the weather.
    ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Tablet mode - switch mode")));
    ASSERT_TRUE(waitUntil([] { return showing<pole::HomeScreen>(); }));
    openRecord(located);
    norv::test::returnToWindow(mainWindow());
    ASSERT_TRUE(norv::test::goHome() && norv::test::pressShown(QStringLiteral("Header information")) &&
                showing<pole::HeaderScreen>());
    EXPECT_EQ(norv::test::weatherRequests(fakes), 2U) << "the weather schedule was reset";
    EXPECT_EQ(pole::config::readBrandCatalog(pole::assetsDirectory() / "SpeciesBrands.xml", "species").version, "7");
    // The open database took the new catalog.
    const auto stored = pole::ReferenceStore(*norv::test::openRecords()).referenceValues("species");
    EXPECT_NE(std::find(stored.begin(), stored.end(), std::pair<std::string, std::string>{"RP", "Red Pine"}),
              stored.end());
    EXPECT_EQ(copiesLeft(), 0);
    EXPECT_EQ(chooserCalls(), 1);
    EXPECT_TRUE(warnedOnCompletion(township)) << "the warnings shown were forgotten";
}

// The open database takes the package's record defaults: a record begun on
// HOME straight after the install is the new inspector's, not the one's
// the device had before.
TEST_F(InstallFlowTest, ARecordBegunAfterTheInstallIsThePackagesInspectors) {
    applyChanged(app, [](pole::DeviceSettings& s) { s.inspector = "Pat Lee"; });
    ConfigSetFixture set;
    setSetting(set, "Inspector", "Dana Reyes");
    offer(package(set));
    startInstall();
    ContentDialog* confirm = expectMessage("Install configuration");
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->content()->findChild<QCheckBox*>(), Qt::LeftButton);
    ASSERT_TRUE(pressDialogButton("Install"));
    dismiss(expectMessage("Configuration installed"));
    ASSERT_TRUE(installEnded());

    ASSERT_TRUE(showing<pole::HomeScreen>());
    click("New inspection");
    EXPECT_EQ(records("SELECT count(*), inspector FROM inspections;"), "1|Dana Reyes\n");
}

// Another program holds the configuration folder for as long as this
// lives (an exclusive flock), so that an install waits there before it
// points the folder at the version it wrote.
class HeldFolder {
public:
    explicit HeldFolder(const fs::path& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        EXPECT_GE(fd_, 0) << folder;
        if (fd_ >= 0) {
            EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
        }
    }
    ~HeldFolder() { release(); }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// A close of the window while the install writes on its worker is held
// back with the status line's word; once the install has ended the window
// closes.
TEST_F(InstallFlowTest, TheWindowDoesNotCloseWhileTheInstallWrites) {
    ConfigSetFixture set;
    offer(package(set));
    const fs::path configuration = data() / "configuration";
    fs::create_directories(configuration);
    const auto versions = [&configuration] {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(configuration))
            if (entry.path().filename().string().starts_with("config-")) ++count;
        return count;
    };
    // The defaults' rollback copy and the package's version.
    const int written = versions() + (fs::exists(configuration / "active.txt") ? 1 : 2);
    HeldFolder held(configuration);
    startInstall();
    ASSERT_NE(expectMessage("Install configuration"), nullptr);
    ASSERT_TRUE(pressDialogButton("Install"));
    ASSERT_TRUE(waitUntil([&] { return versions() == written; })) << "the install wrote its version";

    EXPECT_FALSE(mainWindow()->close());
    EXPECT_TRUE(mainWindow()->isVisible());
    EXPECT_EQ(statusText(), "Wait for the current operation to finish.");
    EXPECT_EQ(active(), "") << "still held: the close was asked for during the install";

    held.release();
    dismiss(expectMessage("Configuration installed"));
    ASSERT_TRUE(installEnded());
    EXPECT_NE(active(), "");
    EXPECT_TRUE(mainWindow()->close()) << "the window closes once the install has ended";
}

TEST_F(InstallFlowTest, UncheckedKeepsTheDeviceSettingsAndShowsTheSyncLine) {
    std::string device = readFile(data() / "settings.xml");
    device.replace(device.find("<VirtualKeyboardEnabled>false"), 29, "<VirtualKeyboardEnabled>true");
    writeFile(data() / "settings.xml", device);
    restart();
    ASSERT_TRUE(norv::test::comesUpForTextBoxes(keyboard()));
    ConfigSetFixture set;
    setSetting(set, "Mode", "Desktop");
    setSetting(set, "Inspector", "Dana Reyes");
    set.write("sync.ini", norv::test::syncIni("https://sync.example.com/device"));
    offer(package(set));
    // Installed from the settings page.
    click("Settings");
    ASSERT_TRUE(showing<pole::ui::SettingsPage>());
    click("Install configuration file");
    ContentDialog* confirm = expectMessage("Install configuration");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(lines(confirm).back(), "This configuration also replaces the sync server and API key.");
    ASSERT_TRUE(pressDialogButton("Install"));
    expectMessage("Configuration installed");
    ASSERT_TRUE(pressDialogButton("Dismiss"));
    // The install ends on HOME once its message is done with.
    ASSERT_TRUE(norv::test::dialogsClosed());
    ASSERT_TRUE(waitUntil([] { return showing<pole::HomeScreen>(); }));

    EXPECT_FALSE(tabletLayout());
    EXPECT_EQ(settingsInForce().mode, "Handheld");
    EXPECT_EQ(settingsInForce().inspector, "");
    EXPECT_TRUE(norv::test::comesUpForTextBoxes(keyboard()));
    EXPECT_TRUE(showing<pole::HomeScreen>()) << "no settings window: home is shown";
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

    startInstall();
    ContentDialog* message = expectMessage("Configuration not installed");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(lines(message), QStringList{QString::fromStdString(reason)});
    dismiss(message);
    ASSERT_TRUE(installEnded());
    EXPECT_EQ(active(), before);
    EXPECT_EQ(copiesLeft(), 0);
    // Not left busy: another install asks for a package again.
    startInstall();
    EXPECT_TRUE(waitUntil([&] { return chooserCalls() == 2; }));
    EXPECT_TRUE(installEnded());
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
        startInstall();
        ContentDialog* message = expectMessage("Configuration not installed");
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(lines(message).front() == "NORV.cfg exceeds the 24 MB limit.", c.refusedForSize);
        dismiss(message);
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
        startInstall();
        ContentDialog* message = expectMessage("Configuration not installed");
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(lines(message).join(u'\n').toStdString(), std::string("Cannot read ") + name);
        dismiss(message);
        EXPECT_EQ(copiesLeft(), 0);
        EXPECT_EQ(active(), before);
    }
}

TEST_F(InstallFlowTest, CancellingChangesNothing) {
    const std::string before = active();
    // At the chooser.
    startInstall();
    EXPECT_TRUE(waitUntil([&] { return chooserCalls() == 1; }));
    ASSERT_TRUE(installEnded());
    EXPECT_EQ(norv::test::openDialog(), nullptr);

    // At the confirmation.
    ConfigSetFixture set;
    offer(package(set));
    startInstall();
    ASSERT_NE(expectMessage("Install configuration"), nullptr);
    EXPECT_EQ(copiesLeft(), 1) << "the private copy exists while asking";
    pole::sweepDataFolderTemporaries(data());  // another program starting meanwhile
    EXPECT_EQ(copiesLeft(), 1) << "and outlives another program's start";
    ASSERT_TRUE(pressDialogButton("Cancel"));
    ASSERT_TRUE(installEnded());
    EXPECT_TRUE(waitUntil([&] { return copiesLeft() == 0; })) << "the private copy goes";
    EXPECT_EQ(norv::test::openDialog(), nullptr) << "no message";
    EXPECT_EQ(active(), before);

    // Return as the confirmation opens answers its default, Cancel.
    offer(package(set));
    startInstall();
    ContentDialog* confirm = expectMessage("Install configuration");
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(confirm->closeButton()->isDefault());
    EXPECT_EQ(norv::test::returnAsItOpens(confirm), "Apply included device settings");
    ASSERT_TRUE(installEnded());
    EXPECT_EQ(norv::test::openDialog(), nullptr) << "no message";
    EXPECT_EQ(active(), before);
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

// The install flow alone over a window of the test's own: busy, or with a
// dialog open, no person can start an install, and only the flow itself
// shows whether it holds the busy state while its dialogs ask. Its
// follow-ups record what is asked of the rest of the application.
class InstallAloneTest : public norv::test::ScreenTest {
protected:
    InstallAloneTest()
        : flow(own.context().partsFor<pole::ConfigurationInstallFlow::Parts>(),
               pole::InstallFollowUps{.settingsReplaced = note("settings"),
                                      .layoutChanged = note("layout"),
                                      .settingsWindowOpen = [] { return false; },
                                      .resetWeather = note("weather"),
                                      .applyKeyboardSetting = note("keyboard"),
                                      .showHome = note("home")}) {}
    std::function<void()> note(const char* what) {
        return [this, what] { asked.emplace_back(what); };
    }
    std::size_t chooserCalls() const { return fakes.fileChooser->requests.size(); }

    norv::test::AppFakes fakes;
    norv::test::PrivateLockFolder locks;
    norv::test::TempDir packages;
    norv::test::OwnContext own{fakes};
    std::vector<std::string> asked;
    pole::ConfigurationInstallFlow flow;
};

TEST_F(InstallAloneTest, DoesNothingWhileBusyOrWhileADialogIsOpen) {
    const auto refused = [this](const char* what) {
        const std::size_t before = chooserCalls();
        auto task = flow.installConfiguration();
        EXPECT_TRUE(task.isReady()) << what;
        EXPECT_EQ(chooserCalls(), before) << what << ": no package asked for";
    };
    {
        const auto busy = norv::test::busyOf(own.context()).hold();
        refused("busy");
    }
    {
        QCoro::Task<> message = own.context().dialogs().showMessage(QStringLiteral("Held"), QStringLiteral("Open"));
        ASSERT_NE(waitForDialog(), nullptr);
        refused("a dialog open");
        norv::test::openDialog()->reject();
        ASSERT_TRUE(norv::test::dialogsClosed());
        QCoro::waitFor(message);
    }
    EXPECT_EQ(norv::test::openDialog(), nullptr);
    // Free again, it asks; the chooser is cancelled and nothing else follows.
    const std::size_t before = chooserCalls();
    auto task = flow.installConfiguration();
    QCoro::waitFor(task);
    EXPECT_EQ(chooserCalls(), before + 1);
    EXPECT_EQ(asked, std::vector<std::string>{});
    EXPECT_EQ(norv::test::openDialog(), nullptr);
}

TEST_F(InstallAloneTest, NotBusyWhileItsDialogsAsk) {
    ConfigSetFixture set;
    fakes.fileChooser->answers.push_back(makePackage(packages.path() / "NORV.cfg", set));
    auto task = flow.installConfiguration();
    ContentDialog* confirm = waitForDialog();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(norv::test::titleOf(confirm), "Install configuration");
    EXPECT_FALSE(norv::test::busyOf(own.context()).busy()) << "not busy while asking";
    ASSERT_TRUE(pressDialogButton("Install"));
    ContentDialog* done = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        done = norv::test::openDialog();
        return done && done != confirm && norv::test::titleOf(done) == "Configuration installed";
    }));
    EXPECT_FALSE(norv::test::busyOf(own.context()).busy()) << "not busy while the install is reported";
    ASSERT_TRUE(pressDialogButton("Dismiss"));
    QCoro::waitFor(task);
    EXPECT_FALSE(norv::test::busyOf(own.context()).busy());
    // It went through: the settings were replaced, then HOME was asked for.
    EXPECT_NE(std::find(asked.begin(), asked.end(), "settings"), asked.end());
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), "home");
}

// With a dialog open on the settings page, its install asks for no package.
TEST_F(InstallFlowTest, DoesNothingWhileADialogIsOpen) {
    ASSERT_TRUE(norv::test::goHome() && norv::test::pressShown(QStringLiteral("Settings")));
    QAbstractButton* install = norv::test::shownButton(QStringLiteral("Install configuration file"));
    ASSERT_NE(install, nullptr);
    ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Data Controls")));
    ASSERT_TRUE(waitUntil([] { return norv::test::dialogShown(); }));
    const std::size_t asked = fileChooser->requests.size();
    install->click();
    norv::test::settle();
    EXPECT_EQ(fileChooser->requests.size(), asked) << "no package asked for";
    ASSERT_TRUE(pressDialogButton("Dismiss Data Controls"));
    ASSERT_TRUE(norv::test::dialogsClosed());
    EXPECT_EQ(fileChooser->requests.size(), asked);
}

}  // namespace

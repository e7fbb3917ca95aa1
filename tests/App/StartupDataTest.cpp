/*
 * Checks what start-up makes of the files it finds: tests put new, damaged or incomplete files in
 * the data or program folder, launch the program, and then look at its screens, its log and the
 * database file. Tests on StartupData prepare the folder first and call start() themselves, while
 * BrokenReferenceStartup spoils the program folder during its construction. HeldPool blocks the
 * background pool, so that the home screen can be looked at before the integrity check has run.
 * The last test runs the built executable as a process of its own, with one catalog removed.
 */
#include "HomeFixture.h"
#include "App/ui/HomeScreen.h"
#include "App/ui/RecordEntry.h"
#include "App/ui/ScreenContext.h"
#include "Platform/BackgroundJobs.h"
#include "Platform/KnownFolders.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QThreadPool>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace {

namespace fs = std::filesystem;
using norv::test::AppTest;
using norv::test::showing;
using norv::test::statusText;
using norv::test::TempDir;

using norv::test::sqlite;

// The home screen's integrity mark of that name, or null.
QWidget* integrityMark(const QString& name) {
    for (QWidget* widget : norv::test::contentPanel()->findChildren<QWidget*>())
        if (widget->accessibleName() == name) return widget;
    return nullptr;
}

// Holds the threads of the application's pool: work queued there waits
// until release().
class HeldPool {
public:
    // Cuts the pool to one thread and gives that thread a job that blocks. The constructor returns
    // after the job has reported itself running, so the thread is known to be taken before the
    // test queues anything else.
    HeldPool() : before_(pool().maxThreadCount()) {
        pool().setMaxThreadCount(1);
        pool().start([state = state_] {
            std::unique_lock lock(state->mutex);
            state->running = true;
            state->changed.notify_all();
            state->changed.wait(lock, [&] { return state->released; });
        });
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [this] { return state_->running; });
    }
    // Releasing here too lets the blocked job end when a failed ASSERT leaves the test before its
    // own release(). The former thread count is put back last.
    ~HeldPool() {
        release();
        pool().setMaxThreadCount(before_);
    }
    HeldPool(const HeldPool&) = delete;
    HeldPool& operator=(const HeldPool&) = delete;

    // May be called twice, by the test and then by the destructor; the second call sets the same
    // flag again. Setting it under the mutex keeps the job from missing the change between testing
    // the flag and falling asleep.
    void release() {
        std::lock_guard lock(state_->mutex);
        state_->released = true;
        state_->changed.notify_all();
    }

private:
    // Shared by the holder and its job: the job sets `running` for the constructor, and release()
    // sets `released` for the job. One condition variable serves both directions because each wait
    // tests its own flag.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool running = false;
        bool released = false;
    };
    static QThreadPool& pool() { return pole::platform::backgroundJobs(); }

    int before_;
    // The job keeps a copy of this pointer. The destructor does not wait for the job to finish, so
    // the job may still use the mutex after the HeldPool is gone.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The program started on what the test has put in the data folder first.
class StartupData : public norv::test::ScreenTest {
protected:
    // Calling it again ends the program launched before, since emplace destroys the old value
    // before it makes the new one.
    pole::App& start() { return launched.emplace(fakes); }

    norv::test::AppFakes fakes;
    // Declared after the fakes, so it is destroyed before them and the program never outlives the
    // services it was given.
    std::optional<norv::test::LaunchedApp> launched;
};

TEST_F(StartupData, EmptyDataFolderShowsHomeWithAnUnsavedRecord) {
    start();
    const fs::path data = pole::dataDirectory();
    EXPECT_TRUE(fs::exists(data / "settings.xml"));
    EXPECT_TRUE(showing<pole::HomeScreen>());
    // The mark is filled in when the background check ends, so its final name has to be waited
    // for.
    EXPECT_TRUE(norv::test::waitUntil([] { return integrityMark("Database integrity: ok"); }))
        << "the home screen's integrity mark";
    EXPECT_EQ(logText().find("Brand reference initialization warning"), std::string::npos) << logText();
    // The shipped reference table may hold no rows yet: a warning, not a failure.
    EXPECT_EQ(logText().find("Local records initialization failed"), std::string::npos) << logText();
    EXPECT_EQ(sqlite(data / "inspections.sqlite3", "SELECT count(*) FROM inspections"), "0\n");
    // SQLite stores this number in the file for the application's own use; a newly made file must
    // carry 17.
    EXPECT_EQ(sqlite(data / "inspections.sqlite3", "PRAGMA user_version"), "17\n");
    // The provenance of an imported set begins with its file's name and a semicolon, so one set
    // from each catalog gives 2.
    EXPECT_EQ(sqlite(data / "inspections.sqlite3",
                     "SELECT count(*) FROM reference_sets WHERE provenance LIKE 'SpeciesBrands.xml;%' OR "
                     "provenance LIKE 'TreatBrands.xml;%'"),
              "2\n");
    // The current record is a new, unsaved one: HOME offers to start it.
    bool fresh = false;
    for (auto* button : norv::test::contentPanel()->findChildren<QAbstractButton*>())
        fresh = fresh || button->accessibleName() == "New inspection";
    EXPECT_TRUE(fresh);
}

// The home screen shows while the integrity check waits for a pool thread;
// the mark reads "Checking" in grey and is filled in when the check ends.
TEST_F(StartupData, HomeShowsBeforeTheIntegrityCheckEnds) {
    start();  // the records file is made
    // The first program is closed before the loop, so both cases start on a records file that
    // already exists.
    launched.reset();
    struct Case {
        const char* what;
        bool fileGone;  // the check finds no records file
        QString name;
        QColor colour;
    };
    // The failing case expects SQLite's own text for a file it cannot open. That reason is looked
    // for again in the log after the loop.
    const Case cases[] = {
        {"sound", false, "Database integrity: ok", QColor(0x14, 0x96, 0x37)},
        {"failed", true, "Database integrity: unable to open database file", QColor(0xC8, 0x1E, 0x1E)},
    };
    const fs::path file = pole::dataDirectory() / "inspections.sqlite3";
    const fs::path aside = pole::dataDirectory() / "inspections.aside";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pool must be held before start(), or the check could end before the mark is looked
        // at.
        HeldPool held;
        start();
        ASSERT_TRUE(showing<pole::HomeScreen>());
        QWidget* mark = integrityMark("Database integrity: Checking");
        ASSERT_NE(mark, nullptr) << "the mark says the check runs";
        // Reads one pixel inside the mark. The position is in logical units and the grabbed image
        // in device pixels, hence the scaling: at a ratio of 2 the point 20, 16 is read at 40, 32.
        const auto centre = [mark] {
            const QImage image = mark->grab().toImage();
            return image.pixelColor(20 * image.devicePixelRatio(), 16 * image.devicePixelRatio());
        };
        EXPECT_EQ(centre(), QColor(0x8A, 0x8A, 0x8A));
        // The file is moved while the check is still queued. The program has already started on
        // it, so the missing file is met by the check and not by start-up.
        if (c.fileGone) fs::rename(file, aside);
        held.release();
        // Comparing with `mark` shows that the same widget was renamed. A new widget in its place
        // would fail here, and `mark` is used again below for the colour.
        EXPECT_TRUE(norv::test::waitUntil([&] { return integrityMark(c.name) == mark; }, 10000))
            << mark->accessibleName().toStdString();
        if (c.fileGone) fs::rename(aside, file);
        EXPECT_EQ(centre(), c.colour);
        EXPECT_TRUE(showing<pole::HomeScreen>());
        EXPECT_FALSE(statusText().startsWith("Unable to open local records")) << statusText().toStdString();
        // Ends the program while the HeldPool still exists; the pool gets its thread count back
        // after that, at the end of the loop body.
        launched.reset();
    }
    EXPECT_NE(logText().find("Database integrity check failed: unable to open database file"), std::string::npos)
        << logText();
}

TEST_F(StartupData, UnopenableDatabaseIsReportedAndNoScreenShows) {
    // A folder under the database's name makes opening it fail, whatever rights the test runs
    // with.
    fs::create_directories(pole::dataDirectory() / "inspections.sqlite3");
    start();
    EXPECT_TRUE(statusText().startsWith("Unable to open local records: ")) << statusText().toStdString();
    // The text must be longer than its fixed beginning, so that a reason follows the colon.
    EXPECT_GT(statusText().size(), QString("Unable to open local records: ").size());
    QAccessibleInterface* status = QAccessible::queryAccessibleInterface(norv::test::statusLabel());
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(QAccessible::Name), statusText()) << "read out by a screen reader";
    EXPECT_FALSE(norv::test::statusLabel()->isHidden());
    EXPECT_EQ(norv::test::mainWindow()->windowTitle(), "DWKS NORV - Ardvane");
    EXPECT_FALSE(showing<pole::HomeScreen>());
    EXPECT_NE(logText().find("] Local records initialization failed: "), std::string::npos);
    // No records are open to save into. No screen shows to save from: the
    // record room of a context of the test's own, with no records either.
    pole::ScreenContext own(fakes.services(), {});
    QLabel line;
    own.status().attach(&line);
    pole::RecordEntry entry(own.partsFor<pole::RecordEntry::Parts>(), {});
    EXPECT_FALSE(entry.saveCurrentInspection());
    EXPECT_EQ(line.text(), "Save failed: Local records are not open.");
}

TEST_F(StartupData, DraftWithABlankInspectorIsFilledFromTheSettings) {
    const fs::path file = pole::dataDirectory() / "inspections.sqlite3";
    fs::create_directories(file.parent_path());
    {
        // The inner scope closes this connection before the program opens the file. The empty
        // inspector leaves the draft's name blank.
        pole::Database database(file, "", "Eastern Standard Time", true);
        database.createInspection();
    }
    fs::copy_file(pole::platform::programFolder() / "settings.xml", pole::dataDirectory() / "settings.xml");
    std::string settings = norv::test::readFile(pole::dataDirectory() / "settings.xml");
    const auto at = settings.find("<Inspector>");
    ASSERT_NE(at, std::string::npos) << settings;
    // Replaces from the opening tag up to the closing one, which stays: <Inspector>Old</Inspector>
    // becomes <Inspector>Jo Park</Inspector>.
    settings.replace(at, settings.find("</Inspector>") - at, "<Inspector>Jo Park");
    norv::test::writeFile(pole::dataDirectory() / "settings.xml", settings);

    start();
    // The query has no WHERE, so this single line also shows that start-up added no second record.
    EXPECT_EQ(sqlite(file, "SELECT inspector FROM inspections"), "Jo Park\n");
    // The draft made current holds the inspector too: saving it keeps the
    // name. HEADER, opened from HOME, saves after each edit.
    ASSERT_TRUE(norv::test::pressShown("Header information"));
    QLineEdit* job = nullptr;
    for (auto* box : norv::test::contentPanel()->findChildren<QLineEdit*>())
        if (box->accessibleName() == "Job Number") job = box;
    ASSERT_NE(job, nullptr);
    job->setFocus();
    QTest::keyClicks(job, "J");
    // The file is asked until the typed letter arrives. The inspector is read after that, so it is
    // the value the save has left.
    ASSERT_TRUE(norv::test::waitUntil([&] { return sqlite(file, "SELECT job_number FROM inspections") == "J\n"; }));
    EXPECT_EQ(sqlite(file, "SELECT inspector FROM inspections"), "Jo Park\n");
}

// What killed saves of "settings.xml" left beside it goes at start-up; other
// names stay.
TEST_F(StartupData, TemporariesOfKilledSettingsSavesAreSwept) {
    const fs::path data = pole::dataDirectory();
    fs::create_directories(data);
    // Of the three names below, this one alone has an identifier in braces between "settings-" and
    // ".xml". The second shares its beginning and its ending, and the third begins with the whole
    // name of the real file.
    const std::string stale = "settings-{8F14E45F-CEEA-467F-A0E6-1F0C3B5D8F2A}.xml";
    for (const std::string& name : {stale, std::string("settings-copy.xml"), std::string("settings.xml.tmp")})
        norv::test::writeFile(data / name, "<Settings>");
    start();
    EXPECT_FALSE(fs::exists(data / stale));
    EXPECT_TRUE(fs::exists(data / "settings-copy.xml"));
    EXPECT_TRUE(fs::exists(data / "settings.xml.tmp"));
    EXPECT_TRUE(showing<pole::HomeScreen>());
}

// A program folder whose reference file no reader accepts: the reason is
// logged and start-up goes on to the home screen.
struct BrokenReference {
    const char* file;  // in the program folder
    const char* logged;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BrokenReference. A failing case is then printed with its file name.
void PrintTo(const BrokenReference& broken, std::ostream* out) { *out << broken.file; }

// The file is spoilt from the base class's initialiser, before the test body runs. GetParam() can
// be used that early because it is a static function in GoogleTest.
class BrokenReferenceStartup : public AppTest, public ::testing::WithParamInterface<BrokenReference> {
protected:
    BrokenReferenceStartup()
        : AppTest(norv::test::inForceWithProgram(
              [](const fs::path& program) { norv::test::writeFile(program / GetParam().file, "broken\n"); })) {}
};

TEST_P(BrokenReferenceStartup, IsLoggedAndTheHomeScreenShows) {
    // The leading "] " ties the text to the beginning of a log message, just behind the bracket
    // that closes what stands before it.
    EXPECT_NE(logText().find(std::string("] ") + GetParam().logged), std::string::npos) << logText();
    EXPECT_EQ(logText().find("Local records initialization failed"), std::string::npos) << logText();
    EXPECT_TRUE(showing<pole::HomeScreen>());
}

// Each entry pairs a file with the warning its own reader gives: "broken" is neither well-formed
// XML nor the header the CSV reader wants.
INSTANTIATE_TEST_SUITE_P(
    StartupData, BrokenReferenceStartup,
    ::testing::Values(BrokenReference{"SpeciesBrands.xml",
                                      "Brand reference initialization warning: Cannot load SpeciesBrands.xml. Check "
                                      "XML syntax, unique codes, names, and file permissions."},
                      BrokenReference{"reference-data/circumference-v1.csv",
                                      "Circumference reference initialization warning: Invalid circumference CSV "
                                      "header."}));

// The program in a folder of its own whose "TreatBrands.xml" is missing.
TEST(Program, MissingPreservativeCatalogIsAWarningAndStartUpGoesOn) {
    TempDir folder;
    const fs::path program = folder / "program";
    fs::copy(norv::test::sourceDir() / "assets", program, fs::copy_options::recursive);
    fs::remove(program / "TreatBrands.xml");
    // The executable is put among the copied assets, so that the folder it runs from is the one
    // without the catalog.
    fs::copy_file(pole::platform::programFolder() / "NORV", program / "NORV");
    const fs::path log = folder / "data" / "logs" / "NORV-startup.log";
    // The program runs in the background while the shell looks for the log line up to 300 times,
    // 0.1 s apart, so for about 30 s. The `cd` belongs to the background job, which is why grep is
    // given the full path of the log.
    const std::string script =
        "cd " + norv::test::shellQuote(folder.path().string()) + " && XDG_DATA_HOME=$PWD/share " +
        "XDG_CONFIG_HOME=$PWD/config QT_QPA_PLATFORM=offscreen ./program/NORV --data-dir data >/dev/null 2>&1 & "
        "pid=$!; seen=no; for i in $(seq 300); do grep -q 'Window activated' " + norv::test::shellQuote(log.string()) +
        " 2>/dev/null && seen=yes && break; sleep 0.1; done; kill $pid; wait $pid; echo $seen";
    EXPECT_EQ(norv::test::runCommand(script).output, "yes\n");
    // A log that was never written reads as empty text, so the checks below fail with a message
    // and reading does not throw.
    const std::string text = fs::exists(log) ? norv::test::readFile(log) : std::string();
    EXPECT_NE(text.find("] Brand reference initialization warning: "), std::string::npos) << text;
    EXPECT_EQ(text.find("Local records initialization failed"), std::string::npos) << text;
    EXPECT_NE(text.find("Window activated"), std::string::npos) << text;
    // SpeciesBrands.xml is still in the folder, yet none of its rows may be there: one missing
    // catalog holds back both.
    EXPECT_EQ(sqlite(folder / "data" / "inspections.sqlite3",
                     "SELECT count(*) FROM reference_sets WHERE provenance LIKE 'SpeciesBrands.xml;%'"),
              "0\n")
        << "neither catalog is imported";
}

}  // namespace

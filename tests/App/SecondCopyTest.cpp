#include "Platform/KnownFolders.h"
#include "Records/Database.h"
#include "Records/SyncImport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fmt/format.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using norv::test::sqlite;
using norv::test::TempDir;

const std::string zone = "Eastern Standard Time";
constexpr int recordCount = 200;

// A backup of 200 records with two photo files each.
fs::path backupWithMedia(const TempDir& source) {
    const fs::path file = source / "inspections.sqlite3";
    { pole::Database(file, "Pat", zone, true); }
    fs::create_directories(source / "media");
    for (int i = 0; i < 2 * recordCount; ++i)
        norv::test::writeFile(source / "media" / fmt::format("p{}.jpg", i), fmt::format("\xFF\xD8\xFF photo {}", i));
    sqlite(file, fmt::format("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<{0}) "
                             "INSERT INTO inspections(uuid,created_local,customer,pole_number,photo1,photo2) "
                             "SELECT 'new-'||i,'t','Co','N'||i,'{1}/p'||(2*i)||'.jpg','{1}/p'||(2*i+1)||'.jpg' FROM n",
                             recordCount - 1, (source / "media").string()));
    const fs::path backup = source / "records.norvbackup";
    pole::Database(file, "Pat", zone, false).createBackup(backup);
    return backup;
}

std::size_t filesBelow(const fs::path& folder) {
    std::size_t count = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator walk(folder, error), end; !error && walk != end; walk.increment(error))
        if (walk->is_regular_file(error)) ++count;
    return count;
}

// How many entries directly inside `folder` have names starting with `prefix`.
std::size_t entriesStartingWith(const fs::path& folder, const std::string& prefix) {
    std::size_t count = 0;
    std::error_code error;
    for (fs::directory_iterator entries(folder, error), end; !error && entries != end; entries.increment(error))
        count += entries->path().filename().string().starts_with(prefix);
    return count;
}

// The entry directly inside `folder` whose name starts with `prefix`, if any.
fs::path entryStartingWith(const fs::path& folder, const std::string& prefix) {
    std::error_code error;
    for (fs::directory_iterator entries(folder, error), end; !error && entries != end; entries.increment(error))
        if (entries->path().filename().string().starts_with(prefix)) return entries->path();
    return {};
}

// Stands in for SQLite's default file system while it lives: the first
// database file opened once `ready` holds waits in its open until release(),
// so the operation opening it stays held with its temporaries made.
class OpenGate {
public:
    explicit OpenGate(std::function<bool()> ready) : ready_(std::move(ready)), base_(sqlite3_vfs_find(nullptr)) {
        vfs_ = *base_;
        vfs_.zName = "held-open";
        vfs_.pNext = nullptr;
        vfs_.pAppData = this;
        vfs_.xOpen = &OpenGate::open;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~OpenGate() {
        release();
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(base_, 1);
    }
    OpenGate(const OpenGate&) = delete;
    OpenGate& operator=(const OpenGate&) = delete;

    bool waitUntilHeld() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 120s, [this] { return held_; });
    }
    void release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        auto* gate = static_cast<OpenGate*>(vfs->pAppData);
        if ((flags & SQLITE_OPEN_MAIN_DB) != 0) {
            std::unique_lock lock(gate->mutex_);
            if (!gate->held_ && gate->ready_()) {
                gate->held_ = true;
                gate->changed_.notify_all();
                gate->changed_.wait(lock, [gate] { return gate->released_; });
            }
        }
        return gate->base_->xOpen(gate->base_, name, file, flags, outFlags);
    }

    std::function<bool()> ready_;
    sqlite3_vfs* base_;
    sqlite3_vfs vfs_{};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
};

// Waits until the condition holds (true) or two minutes have passed.
bool waitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Starts the program offscreen on the data folder and ends it once its
// window is shown, which is after its start-up sweep.
void startSecondCopy(const fs::path& folder, const fs::path& data) {
    const fs::path log = data / "logs" / "NORV-startup.log";
    const std::string script =
        "cd " + norv::test::shellQuote(folder.string()) + " && XDG_DATA_HOME=$PWD/share XDG_CONFIG_HOME=$PWD/config " +
        "QT_QPA_PLATFORM=offscreen " + norv::test::shellQuote((pole::platform::programFolder() / "NORV").string()) +
        " --data-dir " + norv::test::shellQuote(data.string()) +
        " >/dev/null 2>&1 & pid=$!; seen=no; for i in $(seq 1200); do grep -q 'Window activated' " +
        norv::test::shellQuote(log.string()) + " 2>/dev/null && seen=yes && break; sleep 0.1; done; kill $pid; " +
        "wait $pid; echo $seen";
    EXPECT_EQ(norv::test::runCommand(script).output, "yes\n");
}

enum class Operation { restore, mergeImport, replaceImport };

struct Case {
    const char* name;
    Operation operation;
    int liveRecords;  // after the operation
};

// A second copy of the program started on a data folder while this process
// restores a backup into it or imports a sync download: the operation ends
// with every record and every media file.
TEST(SecondCopy, StartingAgainLeavesARunningRestoreOrImportWhole) {
    TempDir source;
    const fs::path backup = backupWithMedia(source);
    for (const Case& c : {Case{"restore", Operation::restore, recordCount},
                          Case{"merge import", Operation::mergeImport, recordCount + 1},
                          Case{"replace import", Operation::replaceImport, recordCount}}) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const fs::path data = folder / "data";
        const fs::path live = data / "inspections.sqlite3";
        fs::create_directories(data / "media");
        pole::Database database(live, "Pat", zone, true);
        sqlite(live, "INSERT INTO inspections(uuid,created_local,customer,pole_number) VALUES('old','t','Co','O1')");
        // The operation is held at a database open once its restore (of the
        // backup, or of the download into the import's folder) has made its
        // copy of the backup, its staged copy and its media folder, and the
        // second copy starts once the media files are all there.
        // The folder of the database restored into, and the name its copies start with.
        const auto restoring = [&] {
            return c.operation == Operation::restore ? data : entryStartingWith(data / "media", "sync-import-");
        };
        const std::string copies = c.operation == Operation::restore ? "inspections-" : "stage-";
        const auto restored = [&] {
            const fs::path folder = restoring();
            return folder.empty() ? folder : entryStartingWith(folder / "media", "restored-");
        };
        const auto staged = [&] { return !restored().empty() && entriesStartingWith(restoring(), copies) == 2; };
        const auto written = [&] {
            const fs::path media = restored();
            return !media.empty() && filesBelow(media) == 2 * recordCount;
        };
        std::future<void> work;
        OpenGate gate([&] { return staged(); });
        if (c.operation == Operation::restore) {
            work = std::async(std::launch::async, [&] { database.restoreBackup(backup, data); });
        } else {
            const bool replace = c.operation == Operation::replaceImport;
            work = std::async(std::launch::async, [&, replace] {
                pole::SyncImport(database).importSyncBackup(backup, data, {}, replace, "");
            });
        }
        ASSERT_TRUE(gate.waitUntilHeld());
        ASSERT_TRUE(waitUntil(written));

        startSecondCopy(folder.path(), data);
        gate.release();
        EXPECT_NO_THROW(work.get());

        EXPECT_EQ(sqlite(live, "SELECT count(*) FROM inspections"), fmt::format("{}\n", c.liveRecords));
        const std::string paths = sqlite(live, "SELECT photo1 FROM inspections WHERE photo1<>'' UNION ALL "
                                               "SELECT photo2 FROM inspections WHERE photo2<>''");
        std::istringstream lines(paths);
        int present = 0;
        for (std::string path; std::getline(lines, path);) present += fs::is_regular_file(path);
        EXPECT_EQ(present, 2 * recordCount) << paths.substr(0, 400);
    }
}

}  // namespace

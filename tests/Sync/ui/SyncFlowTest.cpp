// The sync dialog flow offscreen against the test peer, answered as a person
// would, by the dialogs' accessible names.
#include "Sync/ui/SyncFlow.h"

#include "Configuration/Folders.h"
#include "Platform/CurlHttpsTransport.h"
#include "Sync/SyncUpload.h"
#include "ScreenTest.h"
#include "SyncDevice.h"
#include "SyncDialogs.h"
#include "SyncPeer.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using norv::test::openDialog;
using norv::test::SyncDevice;
using norv::test::SyncPeer;
using norv::test::waitUntil;
using pole::ui::ContentDialog;


// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // Grows by one per delivered paint event and is not reset, so a test compares it with the
    // value it had when the filter was installed.
    int paints = 0;

protected:
    // Returning false lets the event go on to the widget, so counting does not stop the painting
    // it observes.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Runs the real flow and the real HTTPS transport between a device folder holding two records and
// a test peer. A test sets the peer's mode, calls start(), answers the dialogs in order, then
// calls waitFinished() and looks at failure, the device and the operations the peer saw.
class SyncFlowTest : public norv::test::ScreenTest {
protected:
    // The members exist before this body runs, so the peer can already supply the sync.ini that is
    // written into the device's folder. The override points the application's data directory at
    // that folder; the two records give an upload something to send and clear.
    SyncFlowTest() {
        pole::setDataDirectoryOverride(device.data.path());
        norv::test::writeFile(device.data / "sync.ini", peer.syncIni());
        window.resize(1280, 800);
        window.show();
        first = device.add("P-1");
        second = device.add("P-2");
    }
    // The override is global to the process, so it is taken back here; otherwise the next test
    // would inherit this device's folder.
    ~SyncFlowTest() override { pole::setDataDirectoryOverride({}); }

    // Starts a run in the mode; `finished` and `failure` tell how it ended.
    void start(const std::string& mode = "Tablet", pole::sync::Credentials login = {"CREWONE", "4821"}) {
        // Nothing from an earlier run is reset here. A test that starts a second run sets
        // `finished` to false first, or waitFinished() would return at once, and clears `failure`
        // and `titles` itself if it compares them.
        pole::DeviceSettings settings;
        settings.mode = mode;
        settings.inspector = "Pat Lee";
        // Replaces any earlier flow, so the earlier run must have ended: its coroutine works
        // through a pointer to the old object. The first callback counts how often the flow asks
        // for the login to be forgotten.
        flow.emplace(&window, device.db(), device.data.path(), settings, std::move(login), [this] { ++forgotten; },
                     [this](ContentDialog& dialog) {
                         // Records the title before showing the dialog, so `titles` lists busy
                         // dialogs as well as questions, in the order they were opened.
                         titles << norv::test::titleOf(&dialog);
                         return pole::ui::showContentDialog(dialog);
                     },
                     std::make_shared<pole::platform::CurlHttpsTransport>(SyncPeer::trust()));
        // A QCoro task starts running at once, so the flow has already gone as far as its first
        // suspension when start() returns. The rest runs from the event loop while a test waits.
        task.emplace(runFlow(&*flow, &finished, &failure));
    }
    // Static, with pointers for parameters: they are copied into the coroutine's frame and stay
    // usable after start() has returned. `finished` is set last, on success and on error alike, so
    // whoever sees it true can also read the final `failure`.
    static QCoro::Task<> runFlow(pole::ui::SyncFlow* flow, bool* finished, std::string* failure) {
        try {
            co_await flow->run();
        } catch (const std::exception& error) {
            *failure = error.what();
        }
        *finished = true;
    }

    // Waits for the dialog with that title and presses the button.
    QString dialogText(const QString& title) {
        // Only reads the text and leaves the dialog open, so the caller still has to answer it.
        // This is EXPECT because ASSERT cannot be used in a function that returns a value; without
        // a dialog or label the result is an empty string.
        EXPECT_TRUE(norv::test::waitForTitled(title)) << title.toStdString();
        QLabel* label = openDialog() ? openDialog()->content()->findChild<QLabel*>() : nullptr;
        // findChild searches descendants only, so a dialog whose content is itself the label needs
        // this cast.
        if (!label && openDialog()) label = qobject_cast<QLabel*>(openDialog()->content());
        return label ? label->text() : QString();
    }
    // A fatal failure here leaves only this helper, not the test that called it, so the checks
    // after it still run and report too.
    void waitFinished() { ASSERT_TRUE(waitUntil([&] { return finished; }, norv::test::syncWait)) << "the flow ended"; }
    // Joins the matching names with a space after each, so an empty string means no download file
    // is left, and a failing comparison prints which ones are. The prefix also catches files whose
    // names add a suffix to the download's, such as "-wal".
    std::string downloads() const {
        std::string found;
        for (const auto& entry : fs::directory_iterator(device.data.path()))
            if (entry.path().filename().string().starts_with("server-download")) found += entry.path().filename().string() + " ";
        return found;
    }

    // libcurl honours this variable, so requests to the local machine go straight there even where
    // the environment names a proxy. Being the first member, it is set before the device and the
    // peer are built.
    norv::test::ScopedEnv noProxy{"no_proxy", "127.0.0.1,localhost"};
    SyncDevice device;
    SyncPeer peer;
    QWidget window;
    std::string first;
    std::string second;
    // Declared before `task`, so it is destroyed after it: the task's coroutine holds a pointer to
    // this flow.
    std::optional<pole::ui::SyncFlow> flow;
    std::optional<QCoro::Task<>> task;
    bool finished = false;
    std::string failure;
    int forgotten = 0;
    QStringList titles;
};

TEST_F(SyncFlowTest, AnUploadWithConflictsAnsweredEachWayClearsTheDeviceAfterTheReceipt) {
    // The server lists B2 before A1, yet the questions below are expected for A1 first, so the
    // order of asking is not the order of the answer.
    peer.setMode({{"ops", {{"prepare", {{"conflicts", {{"B2", "P-2"}, {"A1", "P-1"}}}}}}}});
    start();
    norv::test::answerDialog("SYNC DATA", "Upload");
    EXPECT_EQ(dialogText("Record already exists"), "Pole: P-1\nUID: A1");
    norv::test::answerDialog("Record already exists", "Replace");
    EXPECT_EQ(dialogText("Record already exists"), "Pole: P-2\nUID: B2");
    norv::test::answerDialog("Record already exists", "Skip");
    const QString backup = QString::fromStdString((device.backups() / pole::sync::uploadBackupName(pole::sync::localToday())).string());
    EXPECT_EQ(dialogText("Sync complete"),
              "Upload verified. Device inspection records cleared.\nBackup retained:\n" + backup);
    norv::test::answerDialog("Sync complete", "Dismiss");
    waitFinished();
    EXPECT_EQ(failure, "");
    // P-2 was answered with Skip and is cleared as well: the verified receipt settles the whole
    // upload, and the backup named in the last dialog keeps the records.
    EXPECT_TRUE(device.uuids().empty());
    EXPECT_EQ(peer.operations(), (std::vector<std::string>{"authenticate", "prepare", "commit", "receipt"}));
    // Index 2 is the commit, as the list of operations above establishes.
    const json commit = peer.requests()[2]["fields"];
    EXPECT_EQ(commit["decision:A1"], "replace");
    EXPECT_EQ(commit["decision:B2"], "skip");
    // The two decisions and two other fields. A decision for a record without a conflict would
    // raise the count.
    EXPECT_EQ(commit.size(), 4U);
    // The commit and the receipt share one busy dialog, so four operations show only three busy
    // titles.
    EXPECT_EQ(titles, (QStringList{"SYNC DATA", "Checking NORV Server credentials", "Backing up and preparing upload",
                                   "Record already exists", "Record already exists", "Uploading and verifying records",
                                   "Sync complete"}));
}

TEST_F(SyncFlowTest, OnTheHandheldItUploadsWithoutAsking) {
    start("Handheld");
    norv::test::answerDialog("Sync complete", "Dismiss");
    waitFinished();
    // No "SYNC DATA" comes before the credential check: this mode goes straight to the upload.
    EXPECT_EQ(titles.first(), "Checking NORV Server credentials");
    EXPECT_TRUE(device.uuids().empty());
}

TEST_F(SyncFlowTest, ACommitLostInTransportIsRescuedOnlyByAVerifiedReceipt) {
    // The commit took effect but its answer never came: two receipts, cleared.
    peer.setMode({{"ops", {{"commit", {{"drop", "after-store"}}}}}});
    start("Handheld");
    norv::test::answerDialog("Sync complete", "Dismiss");
    waitFinished();
    EXPECT_EQ(peer.operations(), (std::vector<std::string>{"authenticate", "prepare", "commit", "receipt", "receipt"}));
    EXPECT_TRUE(device.uuids().empty());
}

TEST_F(SyncFlowTest, ACommitThatNeverArrivedLeavesEveryRecord) {
    peer.setMode({{"ops", {{"commit", {{"drop", "before-answer"}}}}}});
    start("Handheld");
    waitFinished();
    // The error reported is the lost commit's own, not one about the receipt that was asked for
    // afterwards.
    EXPECT_TRUE(failure.starts_with("Sync HTTPS response failed: ")) << failure;
    // One receipt request, against two in the test above: the flow asks whether the commit took
    // effect, gets no proof, and stops there.
    EXPECT_EQ(peer.operations(), (std::vector<std::string>{"authenticate", "prepare", "commit", "receipt"}));
    EXPECT_EQ(device.uuids(), (std::set<std::string>{first, second}));
}

TEST_F(SyncFlowTest, AReceiptWithAnotherDigestClearsNothing) {
    // The commit itself is answered normally. Only the digest in the receipt differs, and that
    // alone must keep both records on the device.
    peer.setMode({{"ops", {{"receipt", {{"receipt", {{"digest", std::string(64, 'f')}}}}}}}});
    start("Handheld");
    waitFinished();
    EXPECT_EQ(failure, "Server receipt could not be verified. Device records retained.");
    EXPECT_EQ(device.uuids(), (std::set<std::string>{first, second}));
}

TEST_F(SyncFlowTest, ARefusedLoginIsForgottenOnlyInTheCredentialStep) {
    start("Tablet", {"CREWONE", "0000"});
    norv::test::answerDialog("SYNC DATA", "Upload");
    waitFinished();
    EXPECT_EQ(failure, "Unknown user name or PIN.");
    EXPECT_EQ(forgotten, 1);

    // A wrong PIN typed for the download is refused without forgetting.
    finished = false;
    failure.clear();
    // This run uses the correct default login, so the credential step passes and the refusal can
    // only come from the PIN typed in the dialog.
    start();
    norv::test::answerDialog("SYNC DATA", "Download");
    ASSERT_TRUE(norv::test::waitForTitled("Download PIN"));
    QLineEdit* pin = openDialog()->findChild<QLineEdit*>();
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
    // Fourteen characters are typed and the last two are dropped.
    QTest::keyClicks(pin, "12345678901234");
    EXPECT_EQ(pin->text(), "123456789012") << "no more than 12 characters";
    norv::test::answerDialog("Download PIN", "Download");
    waitFinished();
    EXPECT_EQ(failure, "Unknown user name or PIN.");
    // Still the one from the first run, since the counter is not reset between the two.
    EXPECT_EQ(forgotten, 1);
    EXPECT_EQ(downloads(), "");
    EXPECT_EQ(device.uuids(), (std::set<std::string>{first, second}));
}

// A "cancel" the server fails ends the run with its error (shown as "Sync
// did not finish"), not quietly; the records stay either way.
TEST_F(SyncFlowTest, CancelAtEachQuestionChangesNothing) {
    // Taken once, before any case. The cases share one device, so a change made by one of them
    // would show in its own check and in those after it.
    const std::string digest = device.db().recordDigest();
    // `operations` holds only what the case itself adds at the peer. An empty `failure` means that
    // the run ends without an error.
    struct Case {
        const char* what;
        json mode;
        std::vector<std::pair<QString, QString>> answers;
        std::vector<std::string> operations;
        std::string failure = {};
    };
    // A download authenticates twice: once with the login the run was given, before the PIN
    // question, and again with the typed PIN. Cancelling at the PIN question therefore leaves one
    // "authenticate", cancelling at the question about existing records leaves two and the
    // download.
    const Case cases[] = {
        {"SYNC DATA", json::object(), {{"SYNC DATA", "Cancel"}}, {}},
        {"first of two conflicts", {{"ops", {{"prepare", {{"conflicts", {{"A1", "P-1"}, {"B2", "P-2"}}}}}}}},
         {{"SYNC DATA", "Upload"}, {"Record already exists", "Cancel entire operation"}},
         {"authenticate", "prepare", "cancel"}},
        {"first of two conflicts, the cancel failing on the server",
         {{"ops", {{"prepare", {{"conflicts", {{"A1", "P-1"}, {"B2", "P-2"}}}}}, {"cancel", {{"status", 500}, {"fields", {{"error", "Server fault."}}}}}}}},
         {{"SYNC DATA", "Upload"}, {"Record already exists", "Cancel entire operation"}},
         {"authenticate", "prepare", "cancel"},
         "Server fault."},
        {"first of two conflicts, the cancel's connection dropped",
         {{"ops", {{"prepare", {{"conflicts", {{"A1", "P-1"}, {"B2", "P-2"}}}}}, {"cancel", {{"drop", "before-answer"}}}}}},
         {{"SYNC DATA", "Upload"}, {"Record already exists", "Cancel entire operation"}},
         {"authenticate", "prepare", "cancel"},
         "Sync HTTPS response failed: 52 (the server closed the connection without answering)"},
        // Return as the question opens answers its default, the cancel.
        {"first of two conflicts, Return", {{"ops", {{"prepare", {{"conflicts", {{"A1", "P-1"}, {"B2", "P-2"}}}}}}}},
         {{"SYNC DATA", "Upload"}, {"Record already exists", "\n"}},
         {"authenticate", "prepare", "cancel"}},
        {"Download PIN", json::object(), {{"SYNC DATA", "Download"}, {"Download PIN", "Cancel"}}, {"authenticate"}},
        {"Records already on this device", json::object(),
         {{"SYNC DATA", "Download"}, {"Download PIN", "Download"}, {"Records already on this device", "Cancel"}},
         {"authenticate", "authenticate", "download"}},
    };
    // Something for the download to send.
    SyncDevice other;
    other.add("S-1");
    other.db().prepareSyncUpload(other.data / "server.norvbackup");
    peer.setDownload(norv::test::readFile(other.data / "server.norvbackup"));
    // The peer's list grows over all runs. The first case adds nothing and leaves this at 0, the
    // second adds three operations and moves it to 3, so the third case is compared from index 3
    // on.
    std::size_t seen = 0;
    for (const Case& c : cases) {
        peer.setMode(c.mode);
        finished = false;
        titles.clear();
        start();
        for (const auto& [title, button] : c.answers) {
            // The PIN is typed even in the case that then presses Cancel, so a filled field must
            // not start the download either.
            if (title == "Download PIN") {
                ASSERT_TRUE(norv::test::waitForTitled(title));
                QTest::keyClicks(openDialog()->findChild<QLineEdit*>(), "4821");
            }
            // A line break stands for the Return key instead of a button's name.
            if (button == "\n") {
                ASSERT_TRUE(norv::test::waitForTitled(title));
                EXPECT_EQ(norv::test::returnAsItOpens(openDialog()), "Cancel entire operation") << c.what;
                continue;
            }
            norv::test::answerDialog(title, button);
        }
        waitFinished();
        EXPECT_EQ(failure, c.failure) << c.what;
        failure.clear();
        const std::vector<std::string> all = peer.operations();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(seen), all.end()), c.operations) << c.what;
        seen = all.size();
        // Two conflicts are waiting, but the cancel at the first must keep the second from being
        // asked. The last case also has three operations; its third is "download", so it expects
        // none of these questions.
        EXPECT_EQ(titles.count("Record already exists"), c.operations.size() == 3 && c.operations[2] == "cancel" ? 1 : 0)
            << c.what;
        EXPECT_EQ(device.db().recordDigest(), digest) << c.what;
        EXPECT_EQ(downloads(), "") << c.what;
    }
}

TEST_F(SyncFlowTest, ADownloadMergesOrReplacesAndItsFileIsAlwaysDeleted) {
    // The server holds the device's second record changed, and a new one.
    SyncDevice other;
    // The other device starts as a copy of this one, so its P-2 is the same record under a changed
    // pole number and not an unrelated one.
    device.db().prepareSyncUpload(other.data / "device.norvbackup");
    other.db().restoreBackup(other.data / "device.norvbackup", other.data.path());
    pole::Inspection changed = other.db().searchInspections("P-2").front();
    changed.pole_number = "P-2 changed";
    other.db().saveInspection(changed);
    other.add("S-1");
    other.db().prepareSyncUpload(other.data / "server.norvbackup");
    peer.setDownload(norv::test::readFile(other.data / "server.norvbackup"));

    struct Case {
        QString how;
        std::set<std::string> poles;
        std::string counts;
    };
    // The order matters, because the second case starts from what the first left. Merge adds S-1
    // and keeps P-1 and P-2, giving 1 added and 2 kept. P-2 counts as kept although its pole
    // number differs on the server, so records are not matched by that number. Erasing first then
    // leaves nothing to keep, and all three are added.
    const Case cases[] = {
        // The device's records kept, the new one added.
        {"Merge", {"P-1", "P-2", "S-1"}, "1 added, 0 replaced, 2 kept"},
        // The server's records only.
        {"Erase device records first", {"P-1", "P-2 changed", "S-1"}, "3 added, 0 replaced, 0 kept"},
    };
    // What a run killed during its download left behind goes with the next one.
    norv::test::writeFile(device.data / "server-download-{4B1C2D3E-0000-4000-8000-000000000001}.norvbackup", "left");
    // A companion file with the suffix SQLite gives its write-ahead log; it has to disappear
    // together with the backup it belongs to.
    norv::test::writeFile(device.data / "server-download-{4B1C2D3E-0000-4000-8000-000000000001}.norvbackup-wal", "");
    for (const Case& c : cases) {
        finished = false;
        start();
        norv::test::answerDialog("SYNC DATA", "Download");
        norv::test::downloadWithPin("4821");
        norv::test::answerDialog("Records already on this device", c.how);
        EXPECT_EQ(dialogText("Download complete"), "Device records updated. Server records were not changed.");
        norv::test::answerDialog("Download complete", "Dismiss");
        waitFinished();
        EXPECT_EQ(failure, "") << c.how.toStdString();
        EXPECT_EQ(device.poles(), c.poles) << c.how.toStdString();
        // The log may still hold the first case's line, but the two cases expect different counts,
        // so an old line cannot satisfy the second.
        EXPECT_NE(logText().find("Sync download applied: " + c.counts), std::string::npos) << c.how.toStdString();
        EXPECT_EQ(downloads(), "") << c.how.toStdString();
    }

    // A download whose hash is wrong fails, changes nothing and leaves no file.
    const std::string digest = device.db().recordDigest();
    peer.setMode({{"ops", {{"download", {{"sha256", std::string(64, '0')}}}}}});
    finished = false;
    // No answer is given to "Records already on this device": the hash has to be checked before
    // that question, or the run would sit waiting and waitFinished() would time out.
    start();
    norv::test::answerDialog("SYNC DATA", "Download");
    norv::test::downloadWithPin("4821");
    waitFinished();
    EXPECT_EQ(failure, "Downloaded backup hash did not match. No records changed.");
    EXPECT_EQ(device.db().recordDigest(), digest);
    EXPECT_EQ(downloads(), "");
}

// While a step's work is held on the server, its busy dialog shows, cannot
// be dismissed, and the window keeps answering timers and repainting.
TEST_F(SyncFlowTest, TheBusyDialogShowsWhileTheWindowKeepsRepainting) {
    peer.setMode({{"ops", {{"prepare", {{"hold", true}}}}}});
    start("Handheld");
    // The second operation is the prepare. Once the peer has it and holds its answer, the flow
    // cannot get past this step until release().
    ASSERT_TRUE(waitUntil([&] { return peer.operations().size() == 2; }, norv::test::syncWait)) << "prepare is held";
    ContentDialog* busy = openDialog();
    ASSERT_NE(busy, nullptr);
    EXPECT_EQ(norv::test::titleOf(busy), "Backing up and preparing upload");
    EXPECT_NE(busy->findChild<QProgressBar*>(), nullptr);
    EXPECT_EQ(busy->content()->findChild<QLabel*>()->text(), pole::ui::syncWaitText);
    EXPECT_TRUE(busy->primaryButton()->isHidden() && busy->secondaryButton()->isHidden() && busy->closeButton()->isHidden());
    // A plain QDialog is rejected by Esc, so the busy dialog has to refuse the key itself.
    QTest::keyClick(busy, Qt::Key_Escape);
    EXPECT_EQ(openDialog(), busy) << "Esc does not take it away";

    bool ticked = false;
    // A zero timer fires only from the event loop, so a step that blocked the window's thread
    // would leave this false.
    QTimer::singleShot(0, [&] { ticked = true; });
    EXPECT_TRUE(waitUntil([&] { return ticked; })) << "the event loop runs while the step works";
    PaintCounter counter;
    window.installEventFilter(&counter);
    // update() merely schedules a paint for the event loop, which is what is being tested;
    // repaint() would paint at once and prove nothing.
    window.update();
    EXPECT_TRUE(waitUntil([&] { return counter.paints > 0; })) << "the window repaints while the step works";
    EXPECT_FALSE(finished);
    // A commit would have been the third operation, so the count shows that the step did not end
    // in the meantime.
    EXPECT_EQ(peer.operations().size(), 2U) << "still held: all of the above happened during the work";

    peer.release();
    norv::test::answerDialog("Sync complete", "Dismiss");
    waitFinished();
    EXPECT_EQ(failure, "");
}

}  // namespace

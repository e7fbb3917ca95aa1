/*
 * Drives backup, restore, the exports and the PDF report through the user interface and checks the
 * messages, the files written and the stored records. The first fixture works on the whole
 * application and its main window; the second builds just the file room over fakes, for states a
 * user cannot bring about. A typical test queues a path in the fake file chooser, presses a button
 * or calls the room, answers a question if one is asked, and reads the closing message. The path
 * has to be queued before the press that asks for it. Refusals and failures are judged by
 * comparing a digest of the records or a snapshot of the controls with one taken beforehand.
 */
#include "Configuration/ExportDefinition.h"
#include "App/ui/HomeScreen.h"
#include "App/ui/TabletScreen.h"
#include "FileFixture.h"
#include "Occupying.h"
#include "OneThreadPools.h"
#include "UI/ui/Widgets.h"

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <utility>

namespace {

namespace fs = std::filesystem;
using norv::test::Engaged;
using norv::test::FileTest;
using norv::test::mainWindow;
using norv::test::openDialog;
using norv::test::openRecords;
using norv::test::refusalOf;
using norv::test::showing;
using norv::test::waitForDialog;
using norv::test::waitUntil;
using Kind = pole::ui::FileRequest::Kind;

// Title shared by a file choice that is refused and an export that fails after it has started; the
// message text tells the two apart.
const QString failed = QStringLiteral("Operation failed");
const QString restoreTitle = QStringLiteral("Restore backup?");

// Counts the paint events a widget receives while a condition holds.
class PaintCounter : public QObject {
public:
    // The condition is evaluated at each paint, not once on installation, so whatever the callable
    // captures has to live as long as the filter stays installed.
    explicit PaintCounter(std::function<bool()> counting) : counting_(std::move(counting)) {}
    int paints = 0;

protected:
    // Returning false passes the event on, so the widget still paints itself; returning true would
    // swallow the paint that is being counted.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && counting_()) ++paints;
        return false;
    }

private:
    std::function<bool()> counting_;
};

// Fixture for tests on the running application. Its helpers read state in two independent ways:
// through the widgets on screen, and through separate connections to the records file.
class FileTransferTest : public FileTest {
protected:
    // The member out is initialised from dataFolder() before this body runs, so the folder can be
    // created here although it is declared further down.
    FileTransferTest() { fs::create_directories(out); }

    // Each control of the window with its own enabled switch.
    std::map<QWidget*, bool> controls() const {
        // Keyed by widget address, so two snapshots are equal just when the same widgets exist
        // with the same switches. A screen rebuilt in between makes them differ, which is why
        // callers take the first one after showFiles().
        std::map<QWidget*, bool> states;
        for (QWidget* widget : mainWindow()->centralWidget()->findChildren<QWidget*>()) {
            // WA_ForceDisabled marks a widget disabled in its own right. isEnabled() would also be
            // false when merely a parent is disabled, and the snapshot could not tell the two
            // cases apart.
            if (widget->focusPolicy() != Qt::NoFocus) states[widget] = !widget->testAttribute(Qt::WA_ForceDisabled);
        }
        return states;
    }
    // Whether the application is busy, as FILE's CLEAR ALL says: refused
    // with a message while busy, else asked (the question is dismissed
    // here). Asked once the dialogs shown before are done with.
    bool busy() {
        // A dialog that is still closing could be taken by waitForDialog() below for the answer to
        // CLEAR ALL, so the window must be free of dialogs first.
        EXPECT_TRUE(waitUntil([] { return mainWindow()->findChildren<pole::ui::ContentDialog*>().isEmpty(); }));
        EXPECT_TRUE(showing<pole::FileScreen>()) << "CLEAR ALL is on FILE";
        if (!norv::test::pressShown(QStringLiteral("Clear all records"))) {
            ADD_FAILURE() << "CLEAR ALL is not there to press";
            // The recorded failure already fails the test, so a caller that expects false cannot
            // pass by accident on this return.
            return false;
        }
        pole::ui::ContentDialog* dialog = waitForDialog();
        if (!dialog) {
            ADD_FAILURE() << "CLEAR ALL neither asked nor refused";
            return false;
        }
        // Read before reject(), after which the dialog may be gone. A title other than "Clear"
        // counts as the question, and so as not busy.
        const bool refused = norv::test::titleOf(dialog) == "Clear";
        const QPointer<pole::ui::ContentDialog> shown = dialog;
        // Rejecting answers the question with no, so probing for busyness leaves the records in
        // place.
        dialog->reject();
        // The QPointer turns null when the dialog is destroyed, not when it is hidden, so the next
        // call does not find a leftover.
        EXPECT_TRUE(waitUntil([&] { return shown.isNull(); })) << "the dialog is done with";
        return refused;
    }
    // A connection of the test's own on the records file the application keeps.
    std::unique_ptr<pole::Database> records() const {
        return std::make_unique<pole::Database>(file, "Pat Lee", "Eastern Standard Time", true);
    }
    // The temporary connection lives until the end of this statement, so each digest opens the
    // file anew, reads what is stored at that moment and closes it again.
    std::string digest() const { return records()->recordDigest(); }

    fs::path out = dataFolder() / "out";
};

// Round trip: take a digest, back up, alter the records, restore, and expect the first digest
// again.
TEST_F(FileTransferTest, BackupThenRestoreThroughTheScreenGivesBackTheSameRecords) {
    const pole::Inspection first = saved("M-1", true);
    saved("M-2", false);
    records()->savePhoto(first, 2, {"image/jpeg", {0xFF, 0xD8, 0xFF, 0xE0, 0x07}});
    // Taken once both records and the photo are stored, since this is the state the backup has to
    // bring back.
    const std::string backedUp = digest();
    showFiles();

    const fs::path backup = out / "records.norvbackup";
    fileChooser->answers.push_back(backup);
    click("Backup");
    auto [title, text] = message();
    EXPECT_EQ(title, "Backup saved");
    EXPECT_EQ(text.toStdString(), backup.string());
    // An assertion that stops the test, because the next line indexes the first request.
    ASSERT_EQ(fileChooser->requests.size(), 1u);
    // A reference into a container that grows when Restore asks for its file later, so it must not
    // be used beyond this block.
    const pole::ui::FileRequest& save = fileChooser->requests[0];
    EXPECT_EQ(save.kind, Kind::Save);
    EXPECT_EQ(save.title, "Save database backup");
    EXPECT_EQ(save.typeName, "DWKS NORV backup");
    EXPECT_EQ(save.patterns, QStringList{"*.norvbackup"});
    EXPECT_EQ(save.defaultSuffix, "norvbackup");
    EXPECT_EQ(save.proposedName, "DWKS NORV Records.norvbackup");
    EXPECT_EQ(fileChooser->owners[0], mainWindow());

    // Change the records, then restore them.
    query("DELETE FROM inspections WHERE map_number='M-1'");
    edit(saved("M-3", true));
    // Without a real difference here, the equal digests after the restore would prove nothing.
    ASSERT_NE(digest(), backedUp);
    showFiles();
    // Watches the button of the present screen. It turns null once that screen is destroyed, which
    // distinguishes a rebuilt FILE screen from the old one left standing.
    const QPointer<QAbstractButton> before = named("Restore");
    ASSERT_NE(before, nullptr);
    fileChooser->answers.push_back(backup);
    click("Restore");
    answer(restoreTitle, "Continue");
    // Assigns to the two names bound from the first message, so the checks below read the new one.
    std::tie(title, text) = message();
    EXPECT_EQ(title, "Restore complete");
    EXPECT_EQ(text.toStdString(), backup.string());
    EXPECT_EQ(digest(), backedUp);
    EXPECT_EQ(fileChooser->requests.back().kind, Kind::Open);
    EXPECT_EQ(fileChooser->requests.back().title, "Select DWKS NORV backup");
    EXPECT_TRUE(fileChooser->requests.back().proposedName.isEmpty());
    EXPECT_TRUE(showing<pole::FileScreen>());
    EXPECT_TRUE(waitUntil([&] { return before.isNull() && named("Restore"); })) << "a fresh FILE screen";
    EXPECT_FALSE(busy());
    // M-2 was stored as a draft and M-1 as completed, so M-2 is the one expected to be open for
    // editing after the restore.
    EXPECT_EQ(currentMapNumber(), "M-2") << "the restored draft is current";
    EXPECT_EQ(digest(), backedUp) << "and saved: no new record";
}

// The ribbon's RESTORE ends on the home of the tablet layout; the record
// made current then is tried in
// OwnFileTransferTest.ARestoreBegunElsewhereEndsHomeWithANewRecordWhenTheBackupIsEmpty.
TEST_F(FileTransferTest, RestoreFromTheRibbonEndsOnTheTabletWorkspace) {
    const fs::path backup = out / "empty.norvbackup";
    // Made before M-1 is stored, so the backup holds no records and the restore has to bring the
    // count from 1 down to 0.
    records()->createBackup(backup);
    saved("M-1", true);
    // Changed before showHome(), so that the home shown next is the tablet one.
    norv::test::applyChanged(app, [](pole::DeviceSettings& s) { s.mode = "Tablet"; });
    showHome();
    ASSERT_TRUE(showing<pole::TabletScreen>());
    fileChooser->answers.push_back(backup);
    ASSERT_TRUE(norv::test::chooseOnRibbon("restore"));
    answer(restoreTitle, "Continue");
    const auto [title, text] = message();
    EXPECT_EQ(title, "Restore complete");
    EXPECT_EQ(text.toStdString(), backup.string());
    EXPECT_EQ(count(), "0\n");
    EXPECT_TRUE(showing<pole::TabletScreen>());
}

// Restore asks its question before it asks for a file, so Cancel must leave the list of requests
// empty, not merely the records unchanged.
TEST_F(FileTransferTest, RestoreAnsweredWithCancelOpensNoFileDialog) {
    saved("M-1", true);
    showFiles();
    click("Restore");
    answer(restoreTitle, "Cancel");
    // The check is for something that must not happen, so there is no condition to wait for;
    // pending events get their turn first, and a late request would show.
    settle();
    EXPECT_TRUE(fileChooser->requests.empty());
    EXPECT_EQ(count(), "1\n");

    // Return as the question opens answers its default, Cancel.
    click("Restore");
    pole::ui::ContentDialog* asked = norv::test::waitForDialog();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(norv::test::titleOf(asked), restoreTitle);
    EXPECT_EQ(norv::test::returnAsItOpens(asked), "Cancel");
    settle();
    EXPECT_TRUE(fileChooser->requests.empty());
    EXPECT_EQ(count(), "1\n");
}

// Each case must end in the right message and leave the digest, the controls and the idle state as
// they were.
TEST_F(FileTransferTest, RefusedFilesAreReportedAndChangeNothing) {
    // Without a settings file the link made below would dangle and would not lead to a live file
    // at all.
    saved("M-1", true);
    // Links with the right extension lead to the live files.
    if (!fs::exists(pole::settingsPath())) norv::test::writeFile(pole::settingsPath(), "<Settings/>");
    fs::create_symlink(file, out / "live.norvbackup");
    fs::create_symlink(pole::settingsPath(), out / "settings.norvbackup");
    struct Case {
        const char* button;
        fs::path chosen;
        QString expected;
    };
    const QString live = "Choose a file other than the live database or settings.xml.";
    const QString extension = "Select a filename with the displayed file extension.";
    // The extension is judged before the identity of the file. The live records file chosen
    // directly for Backup gets the extension message, while a link to it named live.norvbackup
    // passes that check and is refused for where it leads.
    const std::vector<Case> cases = {
        {"Export Excel", out / "records.csv", extension},
        {"Export GeoPackage", out / "records.xlsx", extension},
        {"Backup", file, extension},
        {"Backup", out / "live.norvbackup", live},
        {"Backup", out / "settings.norvbackup", live},
        {"Restore", out / "live.norvbackup", live},
    };
    for (const Case& c : cases) {
        showFiles();
        const auto states = controls();
        // This local hides the fixture's records() within the loop; digest() is a member and still
        // reaches the method.
        const std::string records = digest();
        fileChooser->answers.push_back(c.chosen);
        click(c.button);
        // Restore has a question to get past before the chooser is asked; the exports and Backup
        // go to the chooser directly.
        if (std::string(c.button) == "Restore") answer(restoreTitle, "Continue");
        const auto [title, text] = message();
        EXPECT_EQ(title, failed) << c.button << " " << c.chosen;
        EXPECT_EQ(text, c.expected) << c.button << " " << c.chosen;
        // Compared before busy(), which presses a button and opens a dialog of its own.
        EXPECT_EQ(controls(), states) << c.button;
        EXPECT_EQ(digest(), records) << c.button;
        EXPECT_FALSE(busy()) << c.button;
    }
    EXPECT_FALSE(fs::exists(out / "records.csv"));
    EXPECT_FALSE(fs::exists(out / "records.xlsx"));
}

// Two exports fail for different reasons, a definition that cannot be read and an engine that is
// not there, and both must hand the controls back and leave no target file.
TEST_F(FileTransferTest, AFailedExportGivesEveryControlBackAsItWas) {
    saved("M-1", true);
    // Well-formed XML, so the refusal comes from its content as an export definition and not from
    // broken markup.
    const std::string invalid = "<?xml version=\"1.0\"?>\n<Fields/>\n";
    activate({{"ExcelExportFields.xml", invalid}});
    const fs::path inForce = pole::dataDirectory() / "configuration" / "config-1" / "ExcelExportFields.xml";
    // The expected text is taken from the reader itself, so the test checks that its message
    // reaches the screen unchanged and does not depend on the wording.
    const std::string definitionMessage = refusalOf<std::runtime_error>(
        [&] { pole::exports::readExportDefinition(pole::assetsDirectory() / "ExcelExportFields.xml", 0); });
    // If the reader accepted the definition there would be no message to expect, and the Excel
    // case below would be meaningless.
    ASSERT_NE(definitionMessage, "(no error)");
    ASSERT_TRUE(fs::exists(inForce));

    struct Case {
        const char* button;
        fs::path chosen;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Export Excel", out / "records.xlsx", definitionMessage},
        {"Export Access", out / "records.accdb", "Microsoft Access data components are unavailable."},
    };
    fakes.accessEngine->registered.clear();  // no Access engine installed
    for (const Case& c : cases) {
        showFiles();
        // Switched off by hand so that an ending which simply enables the controls is caught:
        // Backup must come back disabled and Restore enabled.
        named("Backup")->setEnabled(false);  // disabled before: stays so
        const auto states = controls();
        fileChooser->answers.push_back(c.chosen);
        click(c.button);
        const auto [title, text] = message();
        EXPECT_EQ(title, failed) << c.button;
        EXPECT_EQ(text.toStdString(), c.expected) << c.button;
        EXPECT_EQ(controls(), states) << c.button;
        EXPECT_FALSE(named("Backup")->isEnabled()) << c.button;
        EXPECT_TRUE(named("Restore")->isEnabled()) << c.button;
        EXPECT_FALSE(fs::exists(c.chosen)) << c.button;
        EXPECT_FALSE(busy()) << c.button;
    }
}

// The export's worker is held inside the Access engine until the test lets
// it go: meanwhile the window answers timers and repaints, the screen's
// controls are disabled and the window refuses to close.
TEST_F(FileTransferTest, ALargeExportRunsWhileTheWindowKeepsAnswering) {
    saved("M-1", true);
    showFiles();
    const auto states = controls();
    // Set before the press; otherwise the worker could get through the engine before the test
    // looks.
    fakes.accessEngine->holdCreates();
    const fs::path target = out / "records.accdb";
    fileChooser->answers.push_back(target);
    click("Export Access");
    ASSERT_TRUE(waitUntil([&] { return fakes.accessEngine->waitingCreates() == 1; })) << "the worker reached the engine";

    // That CLEAR ALL is refused meanwhile is tried in
    // OwnFileTransferTest.ClearIsRefusedWhileAnExportRuns.
    bool ticked = false;
    // A zero timer fires from the event loop and not from this call, so the flag turning true
    // shows that the loop is turning.
    QTimer::singleShot(0, [&] { ticked = true; });
    EXPECT_TRUE(waitUntil([&] { return ticked; })) << "the event loop runs while the worker is held";
    // Paints are counted just while the worker waits, so a repaint after the release cannot
    // satisfy the check.
    PaintCounter counter([this] { return fakes.accessEngine->waitingCreates() == 1; });
    mainWindow()->installEventFilter(&counter);
    // update() merely schedules a paint; it arrives when the wait below processes events.
    mainWindow()->update();
    EXPECT_TRUE(waitUntil([&] { return counter.paints > 0; })) << "the window repaints while the worker is held";
    EXPECT_FALSE(named("Export Excel")->isEnabled());
    EXPECT_FALSE(named("Clear all records")->isEnabled());
    // close() returns false when the window refuses. The same call returns true at the end of the
    // test, so the refusal is tied to the running work.
    EXPECT_FALSE(mainWindow()->close());
    EXPECT_TRUE(mainWindow()->isVisible());
    EXPECT_EQ(norv::test::statusText(), "Wait for the current operation to finish.");
    EXPECT_EQ(fakes.accessEngine->waitingCreates(), 1) << "still held: all of the above happened during the work";

    // The closing message cannot come while the worker is held, so the release has to precede
    // message().
    fakes.accessEngine->releaseCreates();
    const auto [title, text] = message();
    EXPECT_EQ(title, "Export saved");
    EXPECT_EQ(text.toStdString(), target.string());
    EXPECT_FALSE(fakes.accessEngine->transcript.empty());
    EXPECT_EQ(controls(), states);
    EXPECT_TRUE(mainWindow()->close()) << "the window closes once the work is done";
}

// Encodes a plain image in memory. The callers compare byte lengths later, so these bytes are both
// the file content and the expected size.
std::vector<std::uint8_t> encoded(QSize size, QColor colour, const char* format) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    // The two iterators are not convertible to bytes, so the braces select the constructor that
    // copies a range rather than a list of two elements.
    return {bytes.begin(), bytes.end()};
}

// Points "--data-dir" at a folder until the test ends.
struct DataDirectoryOverride {
    // The override belongs to the process and not to this object, so two of these must not
    // overlap.
    explicit DataDirectoryOverride(const fs::path& folder) { pole::setDataDirectoryOverride(folder); }
    // Clears the override instead of putting back an earlier one; an inner object would therefore
    // end the outer one's effect too.
    ~DataDirectoryOverride() { pole::setDataDirectoryOverride({}); }
};

// A data folder made in one place and moved with `mv`: its record still
// names the photo and drawing under the old place, and backup, GeoPackage
// export and PDF report through the screens all carry both.
TEST_F(FileTransferTest, AFolderMovedWithMvIsBackedUpExportedAndReportedWithItsMedia) {
    // The last folder name is the same in both places and just the parent differs, as when a whole
    // folder is moved.
    const fs::path before = dataFolder() / "old" / "Ardvane";
    const fs::path after = dataFolder() / "new" / "Ardvane";
    const std::vector<std::uint8_t> photo = encoded({64, 48}, Qt::darkGreen, "JPEG");
    const std::vector<std::uint8_t> drawing = encoded({96, 72}, Qt::darkBlue, "BMP");
    std::int64_t id = 0;
    {
        // This block ends the first override and closes the database before the folder is moved.
        // Locals are destroyed in reverse order, so the database closes first.
        const DataDirectoryOverride made(before);
        pole::Database database(before / "inspections.sqlite3", "Pat Lee", "Eastern Standard Time", true);
        pole::Inspection record = database.createInspection();
        // The id is assigned on creation and names the media folder below, so the record has to
        // exist before its files are written.
        id = record.id;
        record.header.job_number = "A-1";
        record.header.inspector = "Pat Lee";
        record.header.weather = "Sunny";
        record.header.location = "Elm St";
        record.header.map_number = "M-1";
        record.pole_number = "P-1";
        // Replaces the whole map, so it must come before photo1 and drawing_path are added; the
        // other way round it would drop them.
        record.fields = {{"vintage", "1975"}, {"species", "SP"}, {"preservative", "CCA"},
                         {"class", "4"},      {"height", "40"},  {"original", "40"}};
        record.inspection_methods = {"Sound & Bore"};
        const fs::path media = before / "media" / std::to_string(id);
        fs::create_directories(media);
        norv::test::writeFile(media / "photo-1.jpg", std::string(photo.begin(), photo.end()));
        norv::test::writeFile(media / "drawing-a.bmp", std::string(drawing.begin(), drawing.end()));
        // Stored as an absolute path under the old place, which no longer exists after the move.
        record.fields["photo1"] = (media / "photo-1.jpg").string();
        record.fields["drawing_path"] = (media / "drawing-a.bmp").string();
        database.completeInspection(record);
    }
    // mv needs the parent to exist and the target itself not to: with after already present, the
    // folder would land inside it as Ardvane/Ardvane.
    fs::create_directories(after.parent_path());
    ASSERT_EQ(norv::test::runCommand("mv " + norv::test::shellQuote(before.string()) + " " +
                                     norv::test::shellQuote(after.string()))
                  .exitCode,
              0);
    // The program starts again on the moved folder.
    const DataDirectoryOverride moved(after);
    // The new override is in force before the restart, so the application comes up on the moved
    // folder.
    restart();
    const pole::Inspection record = openRecords()->loadInspection(id);
    // rfind() with position 0 can match at the start alone, so this is a "begins with" test. It
    // guards the premise: with paths already rewritten, the checks below would not exercise the
    // move.
    ASSERT_EQ(pole::inspectionFieldText(record, "drawing_path").rfind(before.string(), 0), 0u)
        << "the record still names the old place";
    showFiles();

    const fs::path backup = out / "moved.norvbackup";
    fileChooser->answers.push_back(backup);
    click("Backup");
    EXPECT_EQ(message().first, "Backup saved");
    // The assets are recognised by their byte lengths, so a count of 2 means that photo and
    // drawing were both stored at full size.
    EXPECT_EQ(norv::test::sqlite(backup, "SELECT count(*) FROM norv_backup_assets WHERE length(data) IN (" +
                                             std::to_string(photo.size()) + "," + std::to_string(drawing.size()) +
                                             ");"),
              "2\n");

    const fs::path geoPackage = out / "moved.gpkg";
    fileChooser->answers.push_back(geoPackage);
    click("Export GeoPackage");
    EXPECT_EQ(message().first, "Export saved");
    // sqlite prints the columns of a row separated by "|", so one string checks both lengths, and
    // a second row would break the equality.
    EXPECT_EQ(norv::test::sqlite(geoPackage, "SELECT length(image_1), length(decay_diagram) FROM Inspections;"),
              std::to_string(photo.size()) + "|" + std::to_string(drawing.size()) + "\n");

    const fs::path report = out / "moved.pdf";
    fileChooser->answers.push_back(report);
    click("PDF reports");
    // Unlike the backup and the export above, the report needs a further press in a dialog before
    // it is written.
    ASSERT_TRUE(norv::test::pressDialogButton("Start PDF export"));
    const auto [reportTitle, reportText] = message();
    EXPECT_EQ(reportTitle, "Report saved");
    EXPECT_EQ(reportText.toStdString(), "1 record exported to 1 PDF page. 0 fields truncated to fit.\n" + report.string())
        << "no image reported missing";
    const std::string info = norv::test::runCommand("pdfinfo " + norv::test::shellQuote(report.string())).output;
    // The newlines on both sides pin the whole line, so a count such as 12 does not match; " +"
    // allows for the padding pdfinfo puts before the number.
    EXPECT_TRUE(std::regex_search(info, std::regex("\nPages: +1\n"))) << info;
    // The drawing shows in its column: dark blue on a page otherwise without it.
    const fs::path page = out / "page";
    // With -singlefile the output name gets no page number, so the image is found at page.png
    // below.
    ASSERT_EQ(norv::test::runCommand("pdftoppm -r 40 -png -singlefile " + norv::test::shellQuote(report.string()) +
                                     " " + norv::test::shellQuote(page.string()))
                  .exitCode,
              0);
    const QImage rendered(QString::fromStdString(page.string() + ".png"));
    ASSERT_FALSE(rendered.isNull());
    int blue = 0;
    for (int y = 0; y < rendered.height(); ++y) {
        for (int x = 0; x < rendered.width(); ++x) {
            const QColor pixel = rendered.pixelColor(x, y);
            // Qt::darkBlue is (0, 0, 128) and passes. Black fails on blue, white on red, and the
            // photo's dark green (0, 128, 0) on green. The slack in the limits allows for pixels
            // changed by scaling.
            if (pixel.red() < 40 && pixel.green() < 40 && pixel.blue() > 90) ++blue;
        }
    }
    // A lower limit instead of an exact count, since the number of pixels depends on how the page
    // is laid out and rendered.
    EXPECT_GT(blue, 20);
}

// The file room alone over a window of the test's own, for what no person
// can reach: FILE's buttons while busy or while a dialog is open, a restore
// begun elsewhere than FILE in the handheld layout, CLEAR ALL while FILE's
// buttons are disabled for an export.
class OwnFileTransferTest : public norv::test::ScreenTest {
protected:
    OwnFileTransferTest() { fs::create_directories(out); }

    // A member of the fixture, so it outlives the OwnFileRoom that each test builds on it as a
    // local.
    norv::test::AppFakes fakes;
    fs::path out = dataFolder() / "out";
};

// Busy or with a dialog open, an export asks for no file.
TEST_F(OwnFileTransferTest, WaitsForTheCurrentOperation) {
    const pole::Inspection draft = norv::test::storedRecord("M-1", false);
    norv::test::OwnFileRoom files(fakes);
    files.context().record().replace(draft);
    for (Engaged what : {Engaged::Busy, Engaged::Dialog}) {
        SCOPED_TRACE(what == Engaged::Busy ? "busy" : "dialog open");
        ASSERT_TRUE(files.showFiles());
        // Held in an optional so that reset() can end the engagement in mid-round, and built after
        // showFiles() so that the screen is up before the room is engaged.
        std::optional<norv::test::OwnEngagement> engaged(std::in_place, files.context(), what);
        // The chooser is shared by both rounds, so the check is against the count at this point.
        const std::size_t asked = fakes.fileChooser->requests.size();
        ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Export Excel")));
        // The two states answer differently: busy brings a message, while an open dialog makes the
        // press go unanswered.
        if (what == Engaged::Busy) {
            const auto [title, text] = norv::test::dismissedMessage();
            EXPECT_EQ(title, "Please wait");
            EXPECT_EQ(text, "Wait for the current operation to finish.");
            EXPECT_EQ(fakes.fileChooser->requests.size(), asked);
            engaged.reset();
        } else {
            EXPECT_EQ(fakes.fileChooser->requests.size(), asked);
            // The engagement's own dialog has to go first, or openDialog() would find that one
            // instead of showing that no second dialog was waiting.
            engaged.reset();
            norv::test::settle();
            EXPECT_EQ(openDialog(), nullptr) << "the presenter shows no second dialog";
        }
    }
}

// A restore not begun on FILE (the ribbon's word) ends on the home of the
// layout, its new record current.
TEST_F(OwnFileTransferTest, ARestoreBegunElsewhereEndsHomeWithANewRecordWhenTheBackupIsEmpty) {
    const fs::path backup = out / "empty.norvbackup";
    // Made while no record is stored, so restoring it removes M-1, which is added next.
    openRecords()->createBackup(backup);
    const pole::Inspection edited = norv::test::storedRecord("M-1", true);
    norv::test::OwnFileRoom files(fakes);
    // Makes a stored record current, so that the id of 0 and the empty map number at the end show
    // it was let go.
    files.context().record().replace(edited);
    fakes.fileChooser->answers.push_back(backup);
    files.room().fileOperation(pole::FileOperation::Restore);
    pole::ui::ContentDialog* asked = waitForDialog();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(norv::test::titleOf(asked), restoreTitle);
    ASSERT_TRUE(norv::test::pressDialogButton(QStringLiteral("Continue")));
    const auto [title, text] = norv::test::dismissedMessage();
    EXPECT_EQ(title, "Restore complete");
    EXPECT_EQ(text.toStdString(), backup.string());
    EXPECT_EQ(norv::test::storedCount(), "0\n");
    // Counts the times a home was shown, so a restore that went home twice would fail too.
    EXPECT_EQ(files.homesShown(), 1);
    EXPECT_FALSE(showing<pole::FileScreen>());
    EXPECT_EQ(files.context().record().record().id, 0) << "a new record, not yet saved";
    EXPECT_EQ(files.context().record().record().header.map_number, "");
}

// On one processor Qt's pool has one thread, and the window's smooth drawing
// of a large image hands parts of the work to it and waits: a job that waits
// (an export held inside the Access engine) must not hold that thread.
TEST_F(OwnFileTransferTest, ALargeImagePaintsWhileAnExportWaitsWithOneThreadInEachPool) {
    // The button takes a path, so the image goes to disk. PNG is lossless, which allows the exact
    // colour comparison at the end.
    const fs::path picture = dataFolder() / "large.png";
    QImage large(2400, 1600, QImage::Format_RGB32);
    large.fill(QColor(20, 120, 40));
    ASSERT_TRUE(large.save(QString::fromStdString(picture.string())));
    norv::test::storedRecord("M-1", true);
    norv::test::OwnFileRoom files(fakes);
    // Set up before the export starts, so that its worker meets pools already cut to one thread.
    const norv::test::OneThreadPools onOneProcessor;
    ASSERT_TRUE(files.holdExport(fakes, out / "records.accdb"));

    pole::ui::GraphicButton button(picture, QStringLiteral("Large"), 96);
    // 144 by 96 has the same 3:2 shape as 2400 by 1600, so the picture can fill the button and its
    // centre lies well inside the image.
    button.resize(144, 96);
    // grab() paints at once on this thread, so a wait for an occupied pool thread would happen
    // inside this call.
    const QImage painted = button.grab().toImage();
    EXPECT_FALSE(onOneProcessor.hung()) << "the button was painted only once the pools had more threads";
    EXPECT_EQ(painted.pixelColor(painted.rect().center()), QColor(20, 120, 40));
    EXPECT_EQ(fakes.accessEngine->waitingCreates(), 1) << "painted while the export was held";
    // Lets the worker finish while the room and the fakes it uses still exist.
    EXPECT_TRUE(files.releaseExport(fakes));
}

// While an export's worker runs, CLEAR ALL (its button disabled on FILE,
// the ribbon's word dropped) is refused with its message.
TEST_F(OwnFileTransferTest, ClearIsRefusedWhileAnExportRuns) {
    norv::test::storedRecord("M-1", true);
    norv::test::OwnFileRoom files(fakes);
    ASSERT_TRUE(files.holdExport(fakes, out / "records.accdb"));
    // Called on the room directly, since the disabled button could not be pressed.
    files.room().clearRecords();
    const auto [title, text] = norv::test::dismissedMessage();
    EXPECT_EQ(title, "Clear");
    // The refusal has one fixed wording that names GPS and camera, although here an export is what
    // keeps the application busy.
    EXPECT_EQ(text, "Wait for GPS or camera operation to finish before clearing records.");
    EXPECT_EQ(fakes.accessEngine->waitingCreates(), 1) << "still held";
    EXPECT_TRUE(files.releaseExport(fakes));
    // Counted after the export has ended, so a clearing that was put off instead of refused would
    // show as well.
    EXPECT_EQ(norv::test::storedCount(), "1\n");
}

}  // namespace

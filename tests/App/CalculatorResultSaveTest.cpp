/*
 * Runs the calculator save against a real SQLite file and media folder in a temporary directory,
 * then checks both the stored row and the bitmaps left on disk. The plans are filled in by hand
 * instead of being evaluated, so a test can pick any effective value and disposition. The save
 * stores its copy through a callback bound to the test's database, and the row is read back from
 * the file itself. Where saves follow one another, the copy returned by the former save goes into
 * the next, because it carries the drawing path to be replaced.
 */
#include "App/CalculatorResultSave.h"

#include "Calculator/CalculatorState.h"
#include "Calculator/DecayEvaluation.h"
#include "Records/Database.h"
#include "Records/MediaPaths.h"
#include "HeldChild.h"
#include "TestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

#include <functional>

#include <fmt/format.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The copy is saved as it stands, as the record's owner saves it.
std::function<void(const pole::Inspection&)> savedIn(pole::Database& database) {
    // Holds the database by reference, so the database must outlive the returned function. An
    // exception from saveInspection passes through to the save.
    return [&database](const pole::Inspection& copy) { database.saveInspection(copy); };
}

using norv::test::TempDir;
using pole::DecayPlan;

// Its 40 agrees with the fixture's original, and its one entry gives the note "SR 1.5 in" expected
// below.
const pole::decay::Input fullShell{40, false, {{0, 15, 0, 4, 'N'}}};

// Remaining and effective take the same value, and no decay rule checks that the disposition suits
// it. The plan asks for a diagram unless a test clears renderDiagram.
DecayPlan planOf(const pole::decay::Input& input, std::int32_t effective, const char* disposition) {
    pole::decay::Evaluation evaluation;
    evaluation.remaining = effective;
    evaluation.effective = effective;
    evaluation.disposition = disposition;
    evaluation.referenceId = "DWKS1-0123456789abcdef";
    return DecayPlan{input, evaluation, true};
}

// A data folder with its database and one stored record of original 40.
struct CalculatorSaveTest : ::testing::Test {
    // Declaration order matters: the database needs the folder, and the record's initialiser needs
    // the open database. Destruction runs the other way, so the database closes before its folder
    // goes.
    TempDir data;
    pole::Database database{data / "inspections.sqlite3", "Pat Lee", "Eastern Standard Time", false};
    pole::Inspection record = [this] {
        auto created = database.createInspection();
        created.fields["original"] = "40";
        // A level stroke from x 300 to 700 through the centre of the 1024 pixel canvas, so white
        // pixels on that line after a commit show that it was not carried over.
        created.fields["drawing_strokes"] = "35|300,512 700,512 ;";
        database.saveInspection(created);
        return created;
    }();

    std::filesystem::path folder() const { return pole::mediaFolderOf(data.path()) / std::to_string(record.id); }
    // The columns go into the statement as written. Values come back joined by "|" with a line end
    // after the row, which is why the expected texts end in "\n".
    std::string stored(const std::string& columns, std::int64_t id) const {
        return norv::test::sqlite(data / "inspections.sqlite3",
                                  fmt::format("SELECT {} FROM inspections WHERE id={};", columns, id));
    }
    // A missing folder counts as empty, since directory_iterator would throw on it. The order of
    // names is unspecified, so compare a list of at most one name, or just the size.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        if (std::filesystem::exists(folder()))
            for (const auto& entry : std::filesystem::directory_iterator(folder()))
                names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(CalculatorSaveTest, CommitStoresTheResultAndANewDiagram) {
    const auto saved = pole::saveCalculatorResult(record, planOf(fullShell, 30, ""), database, data.path(), savedIn(database));
    const std::string path = pole::inspectionFieldText(saved, "drawing_path");
    const auto name = std::filesystem::path(path).filename().string();
    EXPECT_TRUE(name.starts_with("calculator-{") && name.ends_with("}.bmp")) << name;
    EXPECT_EQ(std::filesystem::path(path).parent_path(), folder());

    // The signature itself contains the separator: "40|30|" ends in the empty disposition, so with
    // the next separator it reads "40|30||" before the reference. The empty field after the
    // reference is the cleared drawing_strokes.
    EXPECT_EQ(stored("original,effective,disposition,effective_basis,calculator_layer,calculator_signature,"
                     "calculator_reference,drawing_strokes,notes,drawing_path",
                     saved.id),
              fmt::format("40|30||calculator-deduction|1|40|30||DWKS1-0123456789abcdef||SR 1.5 in|{}\n", path));
    EXPECT_EQ(stored("calculator_input", saved.id), pole::decay::writeCalculatorState(fullShell) + "\n");
    // SQLite's length() counts bytes for a blob but stops at the first zero byte for text, so
    // equality with the file size also shows that the bitmap was stored as a blob.
    EXPECT_EQ(stored("length(drawing_data)", saved.id), std::to_string(std::filesystem::file_size(path)) + "\n");

    // Read from standard input: ImageMagick takes braces in a file name for
    // a file list.
    const auto identified = norv::test::runCommand("identify -format '%m %wx%h' - < " + norv::test::shellQuote(path));
    EXPECT_EQ(identified.output, "BMP3 1024x1024");
    // The ring of the shell rot is drawn, its centre is not; the old stroke is gone.
    const QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(512, 512), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(512, 60), QColor(Qt::black));
    // This point lies on the old stroke but away from the centre, so it would be black had the
    // stroke been kept.
    EXPECT_EQ(image.pixelColor(400, 512), QColor(Qt::white)) << "the cleared stroke";
}

TEST_F(CalculatorSaveTest, EachCommitWritesANewBitmapAndDropsTheFormerOne) {
    const auto first = pole::saveCalculatorResult(record, planOf(fullShell, 30, ""), database, data.path(), savedIn(database));
    // Saves from the first result, not from the fixture's record, whose fields name no drawing and
    // so would give the save no former bitmap to drop.
    const auto second = pole::saveCalculatorResult(first, planOf(fullShell, 26, "REJECT"), database, data.path(), savedIn(database));
    const std::string firstPath = pole::inspectionFieldText(first, "drawing_path");
    const std::string secondPath = pole::inspectionFieldText(second, "drawing_path");
    EXPECT_NE(firstPath, secondPath);
    EXPECT_EQ(stored("drawing_path", record.id), secondPath + "\n");
    EXPECT_EQ(files(), std::vector<std::string>{std::filesystem::path(secondPath).filename().string()});
    // The basis follows the disposition: an empty one gave calculator-deduction in the test above,
    // REJECT gives disposition-assigned.
    EXPECT_EQ(stored("disposition,effective,effective_basis", record.id), "REJECT|26|disposition-assigned\n");
}

TEST_F(CalculatorSaveTest, AFormerBitmapAnotherRecordNamesStays) {
    const auto first = pole::saveCalculatorResult(record, planOf(fullShell, 30, ""), database, data.path(), savedIn(database));
    auto other = database.createInspection();
    other.fields["drawing_path"] = pole::inspectionFieldText(first, "drawing_path");
    database.saveInspection(other);

    // The plan is the same as before, yet a new bitmap is still written, so two files remain: the
    // one the other record names and the new one.
    const auto second = pole::saveCalculatorResult(first, planOf(fullShell, 30, ""), database, data.path(), savedIn(database));
    EXPECT_TRUE(std::filesystem::exists(pole::inspectionFieldText(first, "drawing_path")));
    EXPECT_TRUE(std::filesystem::exists(pole::inspectionFieldText(second, "drawing_path")));
    EXPECT_EQ(files().size(), 2u);
}

TEST_F(CalculatorSaveTest, AFormerPathOutsideTheMediaFolderIsNeverRemoved) {
    // Inside the data folder but not under its media folder, so lying in the data folder is not
    // enough for a file to be removed.
    const auto outside = data / "keep.bmp";
    norv::test::writeFile(outside, "BM");
    record.fields["drawing_path"] = outside.string();
    database.saveInspection(record);
    pole::saveCalculatorResult(record, planOf(fullShell, 30, ""), database, data.path(), savedIn(database));
    EXPECT_TRUE(std::filesystem::exists(outside));
}

TEST_F(CalculatorSaveTest, RefusedNotesWriteNothing) {
    const auto first = pole::saveCalculatorResult(record, planOf(fullShell, 30, ""), database, data.path(), savedIn(database));
    auto longNotes = first;
    // 250 characters fit on their own, but adding even the nine of "SR 1.5 in" makes 259, past the
    // limit of 255.
    longNotes.notes = std::string(250, 'n');
    database.saveInspection(longNotes);
    // The whole row is kept for comparison, so a change to any column would show, not just one to
    // the notes.
    const std::string before = stored("*", record.id);

    EXPECT_EQ(norv::test::refusalOf<std::runtime_error>(
                  [&] { pole::saveCalculatorResult(longNotes, planOf(fullShell, 26, "REJECT"), database, data.path(), savedIn(database)); }),
              "Calculator comments would exceed 255 characters. Shorten Comments before committing. No calculator "
              "changes were applied.");
    EXPECT_EQ(stored("*", record.id), before);
    EXPECT_EQ(files().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(pole::inspectionFieldText(first, "drawing_path")));
}

TEST_F(CalculatorSaveTest, WithoutADiagramTheDrawingStays) {
    auto plan = planOf(fullShell, 30, "");
    // Only the drawing is left out: the result columns are still stored, while no file is made and
    // drawing_path stays empty.
    plan.renderDiagram = false;
    const auto saved = pole::saveCalculatorResult(record, plan, database, data.path(), savedIn(database));
    EXPECT_EQ(pole::inspectionFieldText(saved, "drawing_path"), "");
    EXPECT_TRUE(files().empty());
    EXPECT_EQ(stored("calculator_layer,effective", record.id), "1|30\n");
}

// A second program's start-up sweep beside a calculator save, each in a
// process of its own: the save held once its bitmap is durable under its
// name, before the record names it; the sweep held where it takes the record's folder, while
// the save ends. The bitmap the record names then stays.
TEST_F(CalculatorSaveTest, AStartupSweepBesideTheSaveKeepsTheBitmapTheRecordNames) {
    const auto file = data / "inspections.sqlite3";
    using norv::test::HeldChild;
    using norv::test::HoldPoint;
    HeldChild save(folder(), HoldPoint::afterFolderFlush, [&] {
        // Each child opens the file for itself, because a SQLite connection must not be carried
        // into another process.
        pole::Database own(file, "Pat Lee", "Eastern Standard Time", false);
        pole::saveCalculatorResult(record, planOf(fullShell, 30, ""), own, data.path(), savedIn(own));
    });
    save.resume();
    ASSERT_TRUE(save.held());
    HeldChild sweep(folder(), HoldPoint::beforeSweepTakes, [&] {
        pole::Database own(file, "Pat Lee", "Eastern Standard Time", false);
        own.sweepLeftovers();
    });
    sweep.resume();
    ASSERT_TRUE(sweep.held());
    // The order of these steps makes the race: the sweep has reached the folder while no record
    // names the bitmap, and goes on only after the save has committed the name. A sweep that
    // relied on what it knew before this point would delete a bitmap in use.
    save.resume();
    ASSERT_EQ(save.finish(), 0);
    sweep.resume();
    ASSERT_EQ(sweep.finish(), 0);

    const std::string path = stored("drawing_path", record.id);
    ASSERT_TRUE(path.find("/calculator-{") != std::string::npos) << path;
    // Cuts off the line end that the query adds. The check above stops the test first if no
    // calculator path was stored.
    EXPECT_TRUE(std::filesystem::exists(path.substr(0, path.size() - 1))) << path;
}

}  // namespace

/*
 * Checks that saving a drawing never leaves a record naming a damaged bitmap, even if the process
 * dies halfway. A save stores the stroke text, writes a bitmap under the name the record does not
 * use at that time, and then stores the record with the new path and the same bytes. The file
 * names alternate between drawing-a.bmp and drawing-b.bmp, so the earlier bitmap stays whole until
 * the record has moved on. The tests compare the record in memory, the row in the database and the
 * files on disk, and the last two kill child processes at chosen points.
 */
#include "Documentation/RecordDrawingSave.h"
#include "Configuration/Files.h"
#include "Documentation/DrawingRaster.h"
#include "RecordFields.h"
#include "RecordWritesInto.h"
#include "Records/Database.h"
#include "Records/MediaPaths.h"
#include "TestSupport.h"

#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using norv::test::fieldOf;
using norv::test::TempDir;
using pole::DrawingContent;
using pole::RecordDrawingSave;

// Two upper-case digits per byte, the form SQLite's hex() returns, so {0x42, 0x0A} becomes "420A".
std::string hexOf(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (const auto byte : bytes) text += fmt::format("{:02X}", byte);
    return text;
}

// A data folder with its database and one stored record as the screen's
// current record; the screen's save stores it and says so.
struct DrawingSaveTest : ::testing::Test {
    // The folder, the database in it and the record are created in this order, each needing the
    // one before.
    TempDir data;
    pole::Database database{data / "inspections.sqlite3", "Pat Lee", "Eastern Standard Time", false};
    pole::Inspection current = database.createInspection();
    std::vector<std::string> status;
    int recordSaves = 0;
    // A square around the origin, which the bitmap shows at its middle, over the pixel (512, 512).
    pole::decay::Layer layer = {{{-0.3, -0.3}, {0.3, -0.3}, {0.3, 0.3}, {-0.3, 0.3}}};
    // Reads `layer` when it is called, not when it is set. A test may put in another function, for
    // example one that throws, before it asks for a new saver.
    std::function<pole::decay::Layer(const pole::Inspection&)> layerOf = [this](const pole::Inspection&) {
        return layer;
    };

    // Each record write adds "Saved locally." to the same list that receives the saver's own
    // messages, so `status` also shows the order of the two.
    RecordDrawingSave save() {
        return RecordDrawingSave(current, norv::test::writesInto(current, database, [this] {
                                     ++recordSaves;
                                     status.push_back("Saved locally.");
                                 }),
                                 data.path(), [this](const std::string& text) { status.push_back(text); }, layerOf);
    }

    std::filesystem::path folder() const { return pole::mediaFolderOf(data.path()) / std::to_string(current.id); }
    // Reads the column from the database file by SQL, so it shows what was stored and not what
    // `current` holds. The result ends with a line break, and a record without a path gives the
    // line break alone.
    std::string stored(const std::string& column) const {
        return norv::test::sqlite(data / "inspections.sqlite3",
                                  fmt::format("SELECT {} FROM inspections WHERE id={};", column, current.id));
    }
    std::string fileKind(const std::string& name) const {
        return norv::test::runCommand("file -b " + norv::test::shellQuote((folder() / name).string())).output;
    }
};

// The same stroke as the text "35|300,512 700,512 ;", whose leading 35 comes after the points
// here.
const DrawingContent oneStroke{{{{{300, 512}, {700, 512}}, 35}}, {}, {}};

TEST_F(DrawingSaveTest, BitmapsAlternateAndAreStoredWithTheRecord) {
    const auto saver = save();
    // The first save finds no path and takes drawing-a.bmp, the second finds that name in use and
    // takes drawing-b.bmp.
    EXPECT_TRUE(saver.save("35|300,512 700,512 ;", &oneStroke));
    EXPECT_EQ(fieldOf(current.fields, "drawing_path"), (folder() / "drawing-a.bmp").string());
    EXPECT_TRUE(saver.save("35|300,512 700,512 ;", &oneStroke));
    EXPECT_EQ(fieldOf(current.fields, "drawing_path"), (folder() / "drawing-b.bmp").string());

    for (const char* name : {"drawing-a.bmp", "drawing-b.bmp"}) {
        const std::string kind = fileKind(name);
        EXPECT_NE(kind.find("PC bitmap"), std::string::npos) << name << ": " << kind;
        EXPECT_NE(kind.find("1024 x 1024"), std::string::npos) << name << ": " << kind;
    }
    EXPECT_EQ(stored("drawing_path"), (folder() / "drawing-b.bmp").string() + "\n");
    // The bytes kept in the database must be those of the file the record names, not of the other
    // one.
    EXPECT_EQ(stored("hex(drawing_data)"), hexOf(norv::test::readBytes(folder() / "drawing-b.bmp")) + "\n");
    EXPECT_EQ(stored("drawing_strokes"), "35|300,512 700,512 ;\n");
    EXPECT_EQ(recordSaves, 2);
    // Each save gives two lines: the record is stored first, and only then is the drawing reported
    // as saved.
    EXPECT_EQ(status, (std::vector<std::string>{"Saved locally.", "Drawing saved locally (1024 \u00d7 1024).",
                                                "Saved locally.", "Drawing saved locally (1024 \u00d7 1024)."}));

    // An empty stroke text is accepted as well, and the third save comes back to drawing-a.bmp.
    EXPECT_TRUE(saver.save("", &oneStroke));
    EXPECT_EQ(fieldOf(current.fields, "drawing_path"), (folder() / "drawing-a.bmp").string());
}

TEST_F(DrawingSaveTest, NextFileName) {
    const struct {
        const char* path;
        const char* next;
    } cases[] = {
        {"", "drawing-a.bmp"},
        {"/data/media/3/drawing-a.bmp", "drawing-b.bmp"},
        {"/data/media/3/drawing-b.bmp", "drawing-a.bmp"},
        {"/data/media/3/calculator-{0C5E}.bmp", "drawing-a.bmp"},
        {"/data/media/3/Drawing-A.bmp", "drawing-a.bmp"},
        {"/data/media/3/drawing-a.bmp/", "drawing-a.bmp"},
    };
    for (const auto& [path, next] : cases) EXPECT_EQ(pole::nextDrawingFileName(path), next) << path;

    // The calculator's bitmap is left alone; the drawing goes to "drawing-a.bmp".
    std::filesystem::create_directories(folder());
    norv::test::writeFile(folder() / "calculator-{0C5E}.bmp", "calculator");
    current.fields["drawing_path"] = (folder() / "calculator-{0C5E}.bmp").string();
    EXPECT_TRUE(save().save("", &oneStroke));
    EXPECT_EQ(fieldOf(current.fields, "drawing_path"), (folder() / "drawing-a.bmp").string());
    EXPECT_EQ(norv::test::readFile(folder() / "calculator-{0C5E}.bmp"), "calculator");
}

TEST_F(DrawingSaveTest, FailedSaveKeepsTheEarlierBitmap) {
    const auto saver = save();
    ASSERT_TRUE(saver.save("35|300,512 700,512 ;", &oneStroke));
    const auto earlier = norv::test::readBytes(folder() / "drawing-a.bmp");
    std::filesystem::create_directory(folder() / "drawing-b.bmp");  // the next bitmap cannot be written

    // The record names drawing-a.bmp, so this save aims at drawing-b.bmp, where the directory is
    // in its way. The earlier file, its path and its stored bytes must all be unchanged.
    EXPECT_FALSE(saver.save("35|512,512 ;", &oneStroke));
    EXPECT_EQ(status.back(), "Drawing save failed: Unable to save drawing bitmap");
    EXPECT_EQ(fieldOf(current.fields, "drawing_path"), (folder() / "drawing-a.bmp").string());
    EXPECT_EQ(norv::test::readBytes(folder() / "drawing-a.bmp"), earlier);
    EXPECT_EQ(stored("drawing_path"), (folder() / "drawing-a.bmp").string() + "\n");
    EXPECT_EQ(stored("hex(drawing_data)"), hexOf(earlier) + "\n");
    EXPECT_EQ(stored("drawing_strokes"), "35|512,512 ;\n");  // the text is saved all the same

    std::filesystem::remove(folder() / "drawing-b.bmp");
    // The record still names drawing-a.bmp after the failure, so the retry takes the same free
    // name again and now succeeds.
    EXPECT_TRUE(saver.save("35|512,512 ;", &oneStroke));
    EXPECT_EQ(fieldOf(current.fields, "drawing_path"), (folder() / "drawing-b.bmp").string());
}

TEST_F(DrawingSaveTest, FirstFailedSaveLeavesNoPath) {
    // Creates the record's media folder and, in the place of the first bitmap, a directory that
    // blocks it.
    std::filesystem::create_directories(folder() / "drawing-a.bmp");
    EXPECT_FALSE(save().save("35|512,512 ;", &oneStroke));
    EXPECT_EQ(fieldOf(current.fields, "drawing_path"), std::nullopt);
    EXPECT_EQ(stored("drawing_data IS NULL"), "1\n");
}

TEST_F(DrawingSaveTest, WithoutACanvasTheTextIsDrawnOverTheRecordLayer) {
    // With no canvas content passed in, the strokes are read from the text and the layer comes
    // from layerOf.
    EXPECT_TRUE(save().save("35|100,512 200,512 ;", nullptr));
    QImageReader reader(QString::fromStdString((folder() / "drawing-a.bmp").string()));
    const QImage image = reader.read();
    ASSERT_EQ(image.size(), QSize(1024, 1024));
    EXPECT_LT(qGray(image.pixel(512, 512)), 64);  // the layer's square
    EXPECT_LT(qGray(image.pixel(150, 512)), 64);  // the stroke
    // A point away from both the square and the stroke, which must show the white background.
    EXPECT_EQ(image.pixel(512, 900), qRgb(255, 255, 255));

    layerOf = [](const pole::Inspection&) -> pole::decay::Layer {
        throw std::runtime_error("Unsupported or damaged calculator data.");
    };
    // The layer is needed to draw the bitmap, so an error while reading it fails the save. The
    // path of the earlier bitmap stays.
    EXPECT_FALSE(save().save("", nullptr));
    EXPECT_EQ(status.back(), "Drawing save failed: Unsupported or damaged calculator data.");
    EXPECT_EQ(fieldOf(current.fields, "drawing_path"), (folder() / "drawing-a.bmp").string());
}

// A save killed at each of its writes (the stroke text, the bitmap, the
// record naming it) leaves the record naming no bitmap or a whole one, the
// file holding the bytes stored with the record; the next save goes through.
// A first save writes a new file, a third one replaces a file the record no
// longer names.
TEST_F(DrawingSaveTest, KilledSaveNeverNamesAPartialBitmap) {
    const DrawingContent earlierDrawing{{{{{300, 300}, {700, 700}}, 70}}, {}, {}};
    // Draws the content into a scratch folder, apart from any record, to get the bytes a complete
    // file must have. The comparisons below rely on the same content giving the same bytes each
    // time.
    const auto bitmapOf = [](const DrawingContent& content) {
        TempDir scratch;
        pole::rasterizeDrawing(scratch / "drawing.bmp", content.strokes, content.layer, {});
        return norv::test::readBytes(scratch / "drawing.bmp");
    };
    const auto earlierBitmap = bitmapOf(earlierDrawing), newBitmap = bitmapOf(oneStroke);
    const std::uint64_t bitmapBytes = newBitmap.size();
    // Without earlier saves the killed one writes a new drawing-a.bmp. After two saves the record
    // names drawing-b.bmp, and the killed one replaces the old drawing-a.bmp.
    for (const int priorSaves : {0, 2}) {
        // The limits run from the very first byte, through the middle of the bitmap and one byte
        // short of its end, to its exact size and beyond.
        for (const std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{4096}, bitmapBytes / 3, bitmapBytes - 1,
                                          bitmapBytes, bitmapBytes + 4096}) {
            SCOPED_TRACE(::testing::Message() << priorSaves << " saves before, killed past " << limit << " bytes");
            // A new record for each round, so that its folder is empty and the names begin again
            // at drawing-a.bmp.
            current = database.createInspection();
            for (int i = 0; i < priorSaves; ++i) ASSERT_TRUE(save().save("70|300,300 700,700 ;", &earlierDrawing));
            const bool killed = norv::test::killedWhileWriting(limit, [this] {
                // The save that gets killed opens a database connection of its own, since SQLite
                // connections must not be carried into a forked process. It also works on a copy
                // of the record.
                pole::Database own(data / "inspections.sqlite3", "Pat Lee", "Eastern Standard Time", false);
                pole::Inspection record = current;
                RecordDrawingSave(record, norv::test::writesInto(record, own), data.path(), {}, layerOf)
                    .save("35|300,512 700,512 ;", &oneStroke);
            });
            // Past the bitmap's size the kill comes with the record's write,
            // or the save ends first.
            if (limit < bitmapBytes) {
                ASSERT_TRUE(killed);
            }

            // Either outcome is allowed: the record as it was before the killed save, or the one
            // naming the new bitmap. Which of them appears depends on how far the save came.
            const std::string named = stored("drawing_path");
            if (priorSaves == 0) {
                EXPECT_TRUE(named == "\n" || named == (folder() / "drawing-a.bmp").string() + "\n") << named;
            } else {
                EXPECT_TRUE(named == (folder() / "drawing-b.bmp").string() + "\n" ||
                            named == (folder() / "drawing-a.bmp").string() + "\n")
                    << named;
            }
            if (named != "\n") {
                // The line break at the end of the query result is cut off to get the path.
                const auto file = norv::test::readBytes(named.substr(0, named.size() - 1));
                // The name tells which drawing to expect: drawing-b.bmp can only come from the
                // second earlier save, and drawing-a.bmp may be named only if the killed save was
                // completed.
                EXPECT_TRUE(file == (named.find("drawing-b") != std::string::npos ? earlierBitmap : newBitmap))
                    << "a partial bitmap of " << file.size() << " bytes";
                EXPECT_TRUE(stored("hex(drawing_data)") == hexOf(file) + "\n") << "stored bytes differ from the file";
            }

            current = database.loadInspection(current.id);  // as a restarted program reads it
            // Whatever the killed save left behind must not stop the next one, which has to end
            // with a whole new bitmap.
            ASSERT_TRUE(save().save("35|300,512 700,512 ;", &oneStroke));
            EXPECT_EQ(norv::test::readBytes(fieldOf(current.fields, "drawing_path").value()), newBitmap);
        }
    }
}

// A calculator commit killed while its bitmap is written (before the
// rename) or once it is written (before the record names it) leaves files
// the start-up sweep removes; the bitmap the record names stays.
TEST_F(DrawingSaveTest, StartupSweepRemovesWhatKilledCalculatorSavesLeft) {
    std::filesystem::create_directories(folder());
    // The bitmap that must survive: it gets a generated name next to calculator.bmp, like the
    // leftovers, and differs from them only in being named by the stored record.
    const auto named = pole::temporaryPathNextTo(folder() / "calculator.bmp");
    pole::rasterizeDrawing(named, {}, layer, {});
    current.fields["drawing_path"] = named.string();
    database.saveInspection(current);
    struct Case { const char* point; bool killOnFileFlush; };
    // The kill is placed by replacing one step of the raster platform. The file is synced before
    // it is renamed and the folder after that, so the two steps mark the two points.
    for (const Case c : {Case{"written, not renamed", true}, Case{"renamed, not named", false}}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child must not return into the test, where it would run the parent's destructors on
        // the shared folder and database. It ends either by the kill or by _exit, which skips
        // them.
        if (child == 0) {
            auto platform = pole::systemRasterPlatform();
            const auto killSelf = [] { ::kill(::getpid(), SIGKILL); };
            if (c.killOnFileFlush) {
                // SIGKILL cannot be caught, so the return value here is needed only for the
                // function's type.
                platform.syncFile = [&](const std::filesystem::path&) {
                    killSelf();
                    return pole::platform::FileSyncSteps{};
                };
            } else {
                platform.syncFolder = [&](const std::filesystem::path&) {
                    killSelf();
                    return std::error_code{};
                };
            }
            // An exception is swallowed so that the child still reaches _exit(0). The parent then
            // sees a normal exit and fails the test.
            try {
                pole::rasterizeDrawing(pole::temporaryPathNextTo(folder() / "calculator.bmp"), {}, layer, {},
                                           platform);
            } catch (...) {
            }
            ::_exit(0);
        }
        int statusCode = 0;
        ASSERT_EQ(::waitpid(child, &statusCode, 0), child);
        // Requires death by SIGKILL, which proves that the replaced step was reached. An ordinary
        // exit would mean that nothing was interrupted.
        ASSERT_TRUE(WIFSIGNALED(statusCode) && WTERMSIG(statusCode) == SIGKILL) << c.point;
    }
    const auto entries = [this] {
        return std::vector<std::filesystem::path>(std::filesystem::directory_iterator(folder()),
                                                  std::filesystem::directory_iterator());
    };
    // The named bitmap and one file from each killed child. Without this check the sweep could
    // pass with nothing to remove.
    EXPECT_EQ(entries().size(), 3u) << "the two leftovers are there";

    database.sweepLeftovers();
    // Just one file may be left, so the order in which the folder is listed does not matter.
    EXPECT_EQ(entries(), std::vector<std::filesystem::path>{named});
    // The remaining file must also still load at its full size, not merely exist.
    EXPECT_EQ(QImage(QString::fromStdString(named.string())).size(), QSize(1024, 1024));
}

}  // namespace

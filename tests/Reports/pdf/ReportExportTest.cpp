/*
 * Takes inspection records through the whole PDF report: choosing and ordering the rows, refusing
 * input that cannot make a report, and writing pages that outside PDF tools then accept. Records
 * are generated from their id, so runs repeat exactly, and each test writes to its own temporary
 * folder. Failures must leave an earlier report and the folder as they were, while a missing
 * drawing only adds a message to the result. The last test also sets the shared configuration and
 * data folders, which it clears at its end.
 */
#include "BrandingFixture.h"
#include "Configuration/ConfigurationStore.h"
#include "Configuration/Folders.h"
#include "DecayDrawing.h"
#include "PdfCheck.h"
#include "Reports/ReportExport.h"

#include <QImage>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace pole::reports;
using norv::test::checked;
using norv::test::quoted;
using norv::test::refusalOf;

// A completed record of job "J-100" with values in most columns.
pole::Inspection completed(std::int64_t id, int minute) {
    pole::Inspection record;
    record.id = id;
    record.status = pole::InspectionStatus::Completed;
    // Minutes past 59 carry into the hour: 45 gives 08:45 and 75 gives 09:15. The fields are
    // padded to a fixed width, so the text sorts as the time does.
    record.created_local = fmt::format("2026-03-02T{:02}:{:02}:00", 8 + minute / 60, minute % 60);
    record.header.job_number = "J-100";
    record.header.customer = "Wrenholt Electric Cooperative";
    record.header.inspector = "Pat Doe";
    // Remainders of the id vary the columns from row to row: id 6, for example, gets cloudy
    // weather, the Partial method, an effective value of 31.5 and estimated set to 1.
    record.header.weather = id % 3 == 0 ? "Cloudy 8mph-NW" : "Clear 45F";
    record.header.map_number = "Map 14-B, Feeder 3";
    record.header.township = 12;
    record.header.range_number = 3;
    record.header.section = 14;
    record.header.location = id % 5 == 0 ? "Corner of Elm Street and Oak Avenue" : "Elm St";
    record.pole_number = fmt::format("P-{}", id);
    record.notes = id % 4 == 0 ? "Woodpecker holes at 12 ft, shell rot" : "";
    record.inspection_methods = {id % 2 == 0 ? "Partial" : "Visual", "Sound & Bore"};
    record.fields = {{"vintage", "1978"},   {"species", "SP"},        {"preservative", "CCA"},
                     {"class", "4"},        {"height", "40"},         {"original", "38.5"},
                     {"effective", id % 2 == 0 ? "31.5" : ""},    {"decay_this", id % 2 == 0 ? "2" : "0"},
                     {"tamblex_count", "1"}, {"boron_count", "2"},   {"estimated", id % 6 == 0 ? "1" : "0"},
                     {"transformers", id % 7 == 0 ? "1" : "0"},
                     {"disposition", id % 9 == 0 ? "REJECT" : ""}};
    pole::GpsReading gps;
    gps.latitude = 45.0 + static_cast<double>(id % 5) * 0.0004;
    gps.longitude = -93.0 + static_cast<double>(id % 7) * 0.0005;
    record.gps = gps;
    return record;
}

std::vector<pole::Inspection> completedRecords(int count) {
    std::vector<pole::Inspection> records;
    // Ids start at 1, so records[30] has id 31, and creation times rise with the id.
    for (int i = 1; i <= count; ++i) records.push_back(completed(i, i));
    return records;
}

class ReportExportTest : public ::testing::Test {
protected:
    norv::test::TempDir dir;
    fs::path target = dir / "report.pdf";

    static fs::path background(Layout layout) {
        return pole::assetsDirectory() / "reports" /
               (layout == Layout::Wrzn ? "report-background-wrzn.png" : "report-background-legacy.png");
    }
    std::vector<std::string> names() const { return norv::test::folderNames(dir.path()); }
    fs::path formOfSize(int width, int height) const {
        QImage image(width, height, QImage::Format_RGB888);
        image.fill(Qt::white);
        const fs::path file = dir / fmt::format("form-{}x{}.png", width, height);
        EXPECT_TRUE(image.save(QString::fromStdString(file.string())));
        return file;
    }
};

TEST_F(ReportExportTest, RowsAreTheCompletedRecordsInCreationOrder) {
    // Records 5 and 3 share the time 08:02 and arrive with the higher id first, so the result also
    // fixes the tie: lower id first. Record 6 is the earliest but becomes a draft, and drops out.
    std::vector<pole::Inspection> records{completed(5, 2), completed(3, 2), completed(4, 1), completed(6, 0)};
    records[3].status = pole::InspectionStatus::Draft;
    records[2].created_local = "2026-03-02T08:01";  // a prefix of the others' text orders first
    const auto rows = rowsFromRecords(records, Layout::Wrzn);
    std::vector<std::int64_t> ids;
    for (const auto& row : rows) ids.push_back(row.record.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{4, 3, 5}));
}

TEST_F(ReportExportTest, RefusesWhatCannotMakeAReport) {
    std::vector<pole::Inspection> drafts{completed(1, 1)};
    drafts[0].status = pole::InspectionStatus::Draft;
    struct Case {
        const char* name;
        std::vector<pole::Inspection> records;
        fs::path target;
        fs::path background;
        std::string message;
    };
    // The two odd forms are each one pixel off 4200 x 2550 in a single direction, so width and
    // height both have to be checked.
    const Case cases[] = {
        {"drafts only", drafts, target, background(Layout::Legacy), "There are no saved inspection records to export."},
        {"the background as target", completedRecords(2), background(Layout::Wrzn), background(Layout::Wrzn),
         "Choose a different output filename."},
        {"a form one pixel too high", completedRecords(2), target, formOfSize(4200, 2551),
         "Unexpected report form dimensions."},
        {"a form one pixel too narrow", completedRecords(2), target, formOfSize(4199, 2550),
         "Unexpected report form dimensions."},
        {"no form", completedRecords(2), target, dir / "none.png", "Report form background is unavailable."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { exportPdf(c.target, c.background, c.records, Layout::Wrzn); }),
                  c.message)
            << c.name;
        EXPECT_FALSE(fs::exists(target)) << c.name;
    }
    // One case names this background as its own target, so the refusal has to come before the
    // output could replace a file the other tests use.
    EXPECT_TRUE(fs::exists(background(Layout::Wrzn)));
}

TEST_F(ReportExportTest, FortyOneRecordsMakeThreeCheckedPages) {
    const Result result = exportPdf(target, background(Layout::Wrzn), completedRecords(41), Layout::Wrzn);
    EXPECT_EQ(result.recordCount, 41u);
    // Fitting 41 records on two pages would put at least 21 on one of them, so the count guards
    // the number of rows a page takes.
    EXPECT_EQ(result.pageCount, 3u);
    EXPECT_TRUE(result.messages.empty());
    // Has to come before pdftoppm, which puts its page images in the same folder.
    EXPECT_EQ(names(), std::vector<std::string>{"report.pdf"});

    checked("qpdf --check " + quoted(target));
    const std::string info = checked("pdfinfo " + quoted(target));
    EXPECT_EQ(norv::test::infoValue(info, "Pages"), "3");
    EXPECT_EQ(norv::test::infoValue(info, "Page size"), "1008 x 612 pts");
    const std::string images = checked("pdfimages -list " + quoted(target));
    EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 5) << images;
    EXPECT_NE(images.find("4200  2550  rgb     3   8  jpeg"), std::string::npos) << images;
    checked("pdftoppm -r 20 -png " + quoted(target) + " " + quoted(dir / "page"));
    for (const char* page : {"page-1.png", "page-2.png", "page-3.png"}) {
        const QImage rendered(QString::fromStdString((dir / page).string()));
        // At 20 dots per inch, 1008 points become 1008 / 72 * 20 = 280 pixels, and 612 points
        // become 170.
        EXPECT_EQ(rendered.size(), QSize(280, 170)) << page;
    }
    EXPECT_TRUE(norv::test::readXref(norv::test::readFile(target)).offsetsPointAtObjects);
}

TEST_F(ReportExportTest, AFailedPageLeavesTheEarlierReportAndNoTemporaryFile) {
    std::ofstream(target) << "earlier report";
    auto records = completedRecords(45);
    // The byte FF cannot occur in UTF-8. It sits in the 31st of 45 records, with valid rows before
    // and after it, so one bad text has to give up the whole report.
    records[30].notes = "broken \xFF text";
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { exportPdf(target, background(Layout::Legacy), records, Layout::Legacy); }),
              "Report contains invalid UTF-8 text.");
    EXPECT_EQ(names(), std::vector<std::string>{"report.pdf"});
    EXPECT_EQ(norv::test::readFile(target), "earlier report");
}

// The sample reports of both layouts, with the company block and decay
// diagrams; set NORV_REPORT_SAMPLES to a folder to keep them for a look.
TEST_F(ReportExportTest, FortyFiveRecordsInBothLayouts) {
    const fs::path program = dir / "program", data = dir / "data";
    fs::create_directories(program);
    norv::test::writeBranding(program, true, true);
    pole::config::setConfigurationFolders(program, data);
    pole::setDataDirectoryOverride(data);
    auto records = completedRecords(45);
    for (auto& record : records) {
        // Ids 1, 4, 7 and so on up to 43 get a drawing, 15 in all. Record 45 is not among them, so
        // the path set below is its only one.
        if (record.id % 3 != 1) continue;
        const fs::path drawing = data / "media" / std::to_string(record.id) / "drawing-a.bmp";
        ASSERT_TRUE(norv::test::writeDecayDrawing(drawing, 256));
        record.fields["drawing_path"] = drawing.string();
    }
    // No file is written at this path. The report still gets its three pages, and each layout's
    // result names the record in a single message.
    records[44].fields["drawing_path"] = (data / "media" / "45" / "gone.bmp").string();

    const char* keep = std::getenv("NORV_REPORT_SAMPLES");
    for (const Layout layout : {Layout::Wrzn, Layout::Legacy}) {
        const fs::path file = dir / (layout == Layout::Wrzn ? "wrzn.pdf" : "legacy.pdf");
        const Result result = exportPdf(file, background(layout), records, layout);
        EXPECT_EQ(result.pageCount, 3u);
        EXPECT_EQ(result.messages, std::vector<std::string>{"Drawing unavailable for record 45"});
        checked("qpdf --check " + quoted(file));
        // The folder must exist already, as copy_file creates none; an earlier sample of the same
        // name is replaced.
        if (keep != nullptr) fs::copy_file(file, fs::path(keep) / file.filename(), fs::copy_options::overwrite_existing);
    }
    // Both settings outlive the fixture, whose folder is about to be removed, so they are cleared
    // for the tests that follow.
    pole::config::setConfigurationFolders({}, {});
    pole::setDataDirectoryOverride({});
}

}  // namespace

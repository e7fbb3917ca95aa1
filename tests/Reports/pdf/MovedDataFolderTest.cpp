/*
 * Runs backup, GeoPackage export and PDF report on a data folder that was renamed after its record
 * was saved. The record is stored with full photo and drawing paths under the old root; then the
 * folder is moved, the data directory override is pointed at the new place and the database is
 * opened again there. Each output is read back and checked by data lengths or by its page count.
 * The override is shared state and is in place before the first output is made.
 */
#include "../ReportsTestSupport.h"
#include "Configuration/Folders.h"
#include "PdfCheck.h"
#include "Records/Database.h"
#include "Reports/ExportRows.h"
#include "Reports/GeoPackageExport.h"
#include "Reports/ReportExport.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using norv::test::sqlite;

std::string encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

// Clears the "--data-dir" override when the test ends.
struct DataDirectoryOverride {
    explicit DataDirectoryOverride(const fs::path& folder) { pole::setDataDirectoryOverride(folder); }
    // Runs on the early return of a failed ASSERT as well, so the override does not reach the next
    // test.
    ~DataDirectoryOverride() { pole::setDataDirectoryOverride({}); }
};

// A data folder moved to another place keeps records that name their photo
// and drawing under the old place; backup, export and report find them in
// the moved folder.
TEST(MovedDataFolder, BackupExportAndReportFindTheMovedMedia) {
    norv::test::TempDir oldRoot;
    norv::test::TempDir newRoot;
    const fs::path before = oldRoot / "Ardvane";
    QImage drawingImage(64, 64, QImage::Format_RGB32);
    drawingImage.fill(Qt::darkBlue);
    // One image in two encodings gives two lengths, by which the queries below recognise the photo
    // and the drawing.
    const std::string photo = encoded(drawingImage, "JPEG");
    const std::string drawing = encoded(drawingImage, "BMP");
    std::int64_t id = 0;
    {
        // The enclosing block closes this database before its folder is renamed.
        pole::Database database(before / "inspections.sqlite3", "Pat Lee", "Eastern Standard Time", false);
        pole::Inspection record = database.createInspection();
        record.pole_number = "P-1";
        id = record.id;
        const fs::path media = before / "media" / std::to_string(id);
        fs::create_directories(media);
        norv::test::writeFile(media / "photo-1.jpg", photo);
        norv::test::writeFile(media / "drawing-a.bmp", drawing);
        record.fields["photo1"] = (media / "photo-1.jpg").string();
        record.fields["drawing_path"] = (media / "drawing-a.bmp").string();
        database.saveInspection(record);
    }
    const fs::path after = newRoot / "Ardvane";
    fs::rename(before, after);  // as `mv` does on one file system
    const DataDirectoryOverride dataDirectory(after);
    pole::Database database(after / "inspections.sqlite3", "Pat Lee", "Eastern Standard Time", false);
    pole::Inspection record = database.loadInspection(id);
    record.status = pole::InspectionStatus::Completed;  // as the report takes it
    // Loading leaves the stored path as it was, so the three outputs really are handed the old
    // location, where nothing exists any more.
    ASSERT_EQ(pole::inspectionFieldText(record, "photo1"), (before / "media" / std::to_string(id) / "photo-1.jpg").string());

    const fs::path backup = newRoot / "backup.sqlite3";
    database.createBackup(backup);
    // Counting rows by data length finds both files without relying on the names they get in the
    // backup.
    EXPECT_EQ(sqlite(backup, "SELECT count(*) FROM norv_backup_assets WHERE length(data) IN (" +
                                 std::to_string(photo.size()) + "," + std::to_string(drawing.size()) + ");"),
              "2\n");

    pole::exports::ExportDefinition definition;
    definition.format = pole::exports::accessFormat;
    for (const char* source : {"pole_number", "image_1", "decay_diagram"}) definition.fields.push_back({source, source, 22});
    const fs::path geoPackage = newRoot / "records.gpkg";
    pole::exports::exportGeoPackage(geoPackage, pole::exports::exportRows({record}, definition), database);
    EXPECT_EQ(sqlite(geoPackage, "SELECT length(image_1), length(decay_diagram) FROM Inspections;"),
              std::to_string(photo.size()) + "|" + std::to_string(drawing.size()) + "\n");

    const fs::path report = newRoot / "report.pdf";
    const auto result = pole::reports::exportPdf(
        report, pole::assetsDirectory() / "reports" / "report-background-legacy.png", {record},
        pole::reports::Layout::Legacy);
    EXPECT_EQ(result.pageCount, 1u);
    // A drawing that is not found adds a message, so an empty list is part of the proof. front()
    // is evaluated only when the check fails, and then the list has an entry.
    EXPECT_TRUE(result.messages.empty()) << result.messages.front();
    EXPECT_EQ(norv::test::infoValue(norv::test::checked("pdfinfo " + norv::test::shellQuote(report.string())), "Pages"),
              "1");
}

}  // namespace

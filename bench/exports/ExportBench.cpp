// Times the GeoPackage and Excel exports of 50,000 records (the shipped
// export definitions) beside outside tools writing the same data:
//   GeoPackage: ogr2ogr from a CSV of the same points and attributes;
//   Excel: openpyxl in write-only mode writing the same cells.
// Each export's headline includes building its rows from the records (the
// outside tools are handed rows ready made). The program's calls are
// exportRows then exportGeoPackage or saveXlsx, as the export menu's GeoPackage
// and Excel choices run them. The goals: the GeoPackage at most ogr2ogr's
// time, the Excel file at least 5 times as fast as openpyxl (at most 0.2 of
// its time).
//
// usage: bench_exports [work folder [gpkg|excel]]
//   (default: a new folder under $TMPDIR, both comparisons; run one per
//   process to time each on memory the other has not warmed)

#include "BenchSupport.h"
#include "Configuration/ExportDefinition.h"
#include "Records/Database.h"
#include "Records/Statement.h"
#include "Reports/ExportRows.h"
#include "Reports/GeoPackageExport.h"
#include "Reports/XlsxExport.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace pole::exports;

constexpr int recordCount = 50000;

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

std::string output(const std::string& command) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("failed: " + command);
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    if (pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
    return text;
}

void makeData(const fs::path& file) {
    pole::Database database(file, "Pat", "Eastern Standard Time", false);
    pole::SavepointGuard guard(database.connection());
    pole::Statement insert(
        database.connection(),
        "INSERT INTO inspections(uuid,created_local,status,customer,inspector,weather,job_number,map_number,location,"
        "township,range_number,section,pole_number,notes,species,preservative,class,height,vintage,original,"
        "effective,disposition,inspection_methods,latitude,longitude,GPSDateTimeUTC,GPSHorizontalAccuracy,"
        "GPSSatellitesUsed,GPSHDOP,GPSFixQuality,EDM) "
        "VALUES(?,'2024-03-01T08:00:00.000','Completed','Wrenholt Electric Cooperative','Pat Lee','Sunny 70F',"
        "'J-104','M-22','Ridge Road north of the creek',12,4,?,?,?,'SP','PENTA','3','40','1978','38','36',?,"
        "'Sound & Bore,Visual',?,?,'2024-03-01T16:00:00Z',2.5,9,0.9,1,?)");
    std::mt19937 random(11);
    std::uniform_real_distribution<double> latitude(44.0, 46.0), longitude(-123.5, -121.5);
    for (int i = 0; i < recordCount; ++i) {
        insert.bindText(1, fmt::format("{{00000000-0000-4000-8000-{:012}}}", i));
        insert.bindInt64(2, 1 + i % 36);
        insert.bindText(3, fmt::format("P{}", i));
        insert.bindText(4, i % 7 == 0 ? "Shell rot at groundline; treated with boron & fumigant <2 rods>" : "");
        insert.bindText(5, i % 25 == 0 ? "REJECT" : (i % 40 == 0 ? "DANGER" : ""));
        insert.bindDouble(6, latitude(random));
        insert.bindDouble(7, longitude(random));
        insert.bindInt64(8, i % 20000);
        insert.stepDone();
        sqlite3_reset(insert.handle());
    }
    guard.release();
}

// Tabs, line feeds and backslashes of a cell written as escapes.
std::string escaped(const std::string& cell) {
    std::string out;
    for (const char c : cell) {
        if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

// A CSV cell, quoted where needed.
std::string csvCell(const std::string& cell) {
    if (cell.find_first_of(",\"\n\r") == std::string::npos) return cell;
    std::string out = "\"";
    for (const char c : cell) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// The table as ogr2ogr reads it: the same columns (record_id becomes the
// feature id), every cell a string but EDM an integer (the .csvt file), and
// the point in two more columns "x" and "y" that only make the geometry.
void writeCsv(const fs::path& file, const ExportTable& table) {
    std::ofstream out(file, std::ios::binary);
    std::ofstream types(fs::path(file).replace_extension(".csvt"), std::ios::binary);
    for (std::size_t k = 0; k < table.fields.size(); ++k) {
        const std::string& source = table.fields[k].source;
        out << (k ? "," : "") << source;
        types << (k ? "," : "") << (source == "record_id" || source == "EDM" ? "Integer64" : "String");
    }
    out << ",x,y\n";
    types << ",Real,Real\n";
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const auto& row = table.rows[i];
        for (std::size_t k = 0; k < row.size(); ++k) out << (k ? "," : "") << csvCell(row[k]);
        const auto& gps = table.inspections[i].gps;
        if (gps && gps->hasValidCoordinates())
            out << "," << formatNumber(gps->longitude) << "," << formatNumber(gps->latitude) << "\n";
        else
            out << ",,\n";
    }
}

// ogr2ogr writing the CSV as a GeoPackage layer like the export's: no
// spatial index (the export makes none), NULL for empty cells, record_id as
// the feature id (the CSV's line numbers, which equal the ids here; ogr2ogr
// fails when they differ).
std::string ogr2ogr(const fs::path& csv, const fs::path& gpkg) {
    return fmt::format(
        "ogr2ogr -f GPKG '{}' '{}' -nln Inspections -a_srs EPSG:4326 -oo X_POSSIBLE_NAMES=x -oo Y_POSSIBLE_NAMES=y "
        "-oo KEEP_GEOM_COLUMNS=NO -oo EMPTY_STRING_AS_NULL=YES -lco SPATIAL_INDEX=NO -lco FID=record_id -preserve_fid",
        gpkg.string(), csv.string());
}

void writeCells(const fs::path& file, const ExportTable& table) {
    std::ofstream out(file, std::ios::binary);
    for (std::size_t k = 0; k < table.header.size(); ++k) out << (k ? "\t" : "") << escaped(table.header[k]);
    for (const auto& row : table.rows) {
        out << "\n";
        for (std::size_t k = 0; k < row.size(); ++k) out << (k ? "\t" : "") << escaped(row[k]);
    }
}

void compareGeoPackage(const std::string& label, const ExportDefinition& definition,
                       const std::vector<pole::Inspection>& records, const pole::Database& database,
                       const fs::path& work) {
    std::vector<pole::Inspection> copy = records;
    ExportTable table;
    const double rows = norv::bench::seconds([&] { table = exportRows(std::move(copy), definition); });
    const double writer = norv::bench::seconds([&] { exportGeoPackage(work / "export.gpkg", table, database); });
    writeCsv(work / "Inspections.csv", table);
    fs::remove(work / "ogr.gpkg");
    const double ogr = norv::bench::seconds([&] { run(ogr2ogr(work / "Inspections.csv", work / "ogr.gpkg")); });
    // ogr2ogr's start-up and one feature, for scale.
    ExportTable first;
    static_cast<ExportDefinition&>(first) = table;
    first.header = table.header;
    first.rows.push_back(table.rows.at(0));
    first.inspections.push_back(table.inspections.at(0));
    writeCsv(work / "First.csv", first);
    fs::remove(work / "first.gpkg");
    const double startUp = norv::bench::seconds([&] { run(ogr2ogr(work / "First.csv", work / "first.gpkg")); });
    // exportRows again, on the memory the first table leaves free: the first
    // timing includes the system handing the process new pages.
    std::vector<pole::Inspection> again = records;
    table = {};
    const double rowsAgain = norv::bench::seconds([&] { table = exportRows(std::move(again), definition); });
    std::cout << fmt::format("GeoPackage, {}: {} columns\n", label, table.fields.size())
              << fmt::format("  ogr2ogr from CSV:             {:.2f} s (start-up and one feature: {:.2f} s)\n", ogr,
                             startUp)
              << fmt::format("  exportRows + exportGeoPackage: {:.2f} s ({:.2f}x ogr2ogr, {:.2f}x ogr2ogr without "
                             "start-up)\n",
                             rows + writer, (rows + writer) / ogr, (rows + writer) / (ogr - startUp))
              << fmt::format("    exportGeoPackage alone:     {:.2f} s ({:.2f}x ogr2ogr)\n", writer, writer / ogr)
              << fmt::format("    exportRows alone:           {:.2f} s; again on memory the process holds: {:.2f} s\n",
                             rows, rowsAgain)
              << std::flush;
    norv::bench::printGoal("GeoPackage with rows / ogr2ogr, " + label, (rows + writer) / ogr, true, 1.0);
    std::cout << "\n";
}

// The workbook export against openpyxl's write-only mode writing the same
// cells.
void compareExcel(const ExportDefinition& definition, std::vector<pole::Inspection> records, const fs::path& source,
                  const fs::path& work) {
    ExportTable table;
    const double rows = norv::bench::seconds([&] { table = exportRows(std::move(records), definition); });
    const double workbook = norv::bench::seconds([&] { saveXlsx(work / "export.xlsx", table); });
    writeCells(work / "cells.tsv", table);
    std::string widths;
    for (const auto& field : table.fields) widths += fmt::format("{}{}", widths.empty() ? "" : ",", field.width);
    const auto script = source / "bench/exports/openpyxl_write.py";
    double openpyxl = 0;
    const double openpyxlProcess = norv::bench::seconds([&] {
        const std::string seconds =
            output(fmt::format("/usr/bin/python3 '{}' '{}' '{}' '{}'", script.string(), (work / "cells.tsv").string(),
                               widths, (work / "openpyxl.xlsx").string()));
        std::from_chars(seconds.data(), seconds.data() + seconds.size(), openpyxl);
    });
    std::cout << fmt::format("Excel, {} columns, {} MB\n", table.fields.size(),
                             fs::file_size(work / "export.xlsx") / 1000000)
              << fmt::format("  openpyxl write-only:    {:.2f} s writing ({:.2f} s with start-up and input)\n",
                             openpyxl, openpyxlProcess)
              << fmt::format("  exportRows + saveXlsx:  {:.2f} s ({:.2f} + {:.2f}), {:.1f}x faster\n", rows + workbook,
                             rows, workbook, openpyxl / (rows + workbook))
              << std::flush;
    norv::bench::printGoal("Excel with rows / openpyxl", (rows + workbook) / openpyxl, true, 0.2);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const fs::path work = norv::bench::workFolder(argc, argv);
        const fs::path source = NORV_SOURCE_DIR;
        const auto databaseFile = work / "inspections.sqlite3";
        fs::remove(databaseFile);
        makeData(databaseFile);
        pole::Database database(databaseFile, "Pat", "Eastern Standard Time", false);
        std::vector<pole::Inspection> records;
        const double loading = norv::bench::seconds([&] { records = database.searchInspections(""); });
        std::cout << fmt::format("records {}; loading them: {:.2f} s\n\n", records.size(), loading);

        const std::string only = argc > 2 ? argv[2] : "";
        if (only != "excel") {
            // The shipped definition, then the same without its four image
            // columns (each record's three photo slots are looked up).
            auto access = readExportDefinition(source / "assets/AccessExportFields.xml", accessFormat);
            compareGeoPackage("AccessExportFields.xml", access, records, database, work);
            std::erase_if(access.fields, [](const ExportField& field) { return isImageSource(field.source); });
            compareGeoPackage("without image columns", access, records, database, work);
        }
        if (only != "gpkg") {
            compareExcel(readExportDefinition(source / "assets/ExcelExportFields.xml", excelFormat), std::move(records),
                         source, work);
        }
        if (argc <= 1) fs::remove_all(work);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}

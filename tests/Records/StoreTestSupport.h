#pragma once

#include "Records/Database.h"
#include "RecordsTestSupport.h"

#include <fmt/format.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace norv::test {

// A new database "inspections.sqlite3" in a private folder, its inspector
// "Pat Lee" in the Eastern zone.
struct StoreFixture {
    TempDir dir;
    std::filesystem::path file = dir / "inspections.sqlite3";
    std::unique_ptr<pole::Database> database =
        std::make_unique<pole::Database>(file, "Pat Lee", "Eastern Standard Time", false);

    pole::Database& db() { return *database; }
    std::string query(const std::string& sql) { return sqlite(file, sql); }
};

// A record that passes the header and field rules.
inline pole::Inspection completable(pole::Inspection record) {
    record.header.job_number = "A-1";
    record.header.inspector = "Pat Lee";
    record.header.weather = "Sunny";
    record.header.location = "Elm St";
    record.pole_number = "P-100";
    record.fields["vintage"] = "1975";
    record.fields["species"] = "SP";
    record.fields["preservative"] = "CCA";
    record.fields["class"] = "4";
    record.fields["height"] = "40";
    record.fields["original"] = "40";
    record.inspection_methods = {"Sound & Bore"};
    return record;
}

// Four records in id order: every nullable column set, every nullable column
// NULL, every nullable column set to other values, every nullable column NULL
// (and completed). Newest first, a read meets a full record after an empty one
// and an empty one after a full one. Photo and drawing paths name files in the
// store's media folder.
inline void insertAlternatingRecords(StoreFixture& store) {
    const auto media = store.dir / "media";
    std::filesystem::create_directories(media);
    for (const int n : {1, 3}) {
        std::vector<std::pair<std::string, std::string>> columns = {
            {"uuid", fmt::format("'{{F{}}}'", n)}, {"created_local", fmt::format("'2024-02-0{}T08:00:00.000'", n)},
            {"status", "'Draft'"}, {"customer", fmt::format("'Co {}'", n)}, {"inspector", "'Ann'"},
            {"weather", "'Rain'"}, {"map_number", "'M-1'"}, {"location", "'Elm'"}, {"township", fmt::format("{}", 10 + n)},
            {"township_direction", "'S'"}, {"range_number", fmt::format("{}", 20 + n)}, {"range_direction", "'E'"},
            {"section", fmt::format("{}", 30 + n)}, {"side", "'NE'"}, {"pole_number", fmt::format("'F{}'", n)},
            {"notes", "'n'"}, {"job_number", "'J-1'"}, {"construction_codes", "'A1,B2'"},
            {"inspection_methods", "'Visual'"}, {"latitude", "45.5"}, {"longitude", "-122.25"},
            {"GPSDateTimeUTC", "'2024-02-01T08:00:00Z'"}, {"GPSHorizontalAccuracy", "3.5"}, {"GPSFixQuality", "4"},
            {"GPSSatellitesUsed", "9"}, {"GPSHDOP", "0.9"}, {"GPSPositionSource", "2"}, {"GPSAccuracyMethod", "1"},
            {"drawing_data", fmt::format("x'0A0{}'", n)}};
        for (const auto key : pole::inspectionFieldKeys()) {
            std::string value = fmt::format("'{}-{}'", key, n);
            if (key == "EDM") value = fmt::format("{}", 100 + n);
            if (key == "boron" || key == "tamblex") value = "'1'";  // stored only while the count is blank
            if (key == "boron_count" || key == "tamblex_count") value = "''";
            if (key == "drawing_path" || key.starts_with("photo")) {
                const auto file = media / fmt::format("{}-{}.jpg", key, n);
                writeFile(file, fmt::format("\xFF\xD8\xFF {} of {}", key, n));
                value = "'" + file.string() + "'";
            }
            columns.emplace_back(std::string(key), value);
        }
        for (int slot = 1; slot <= 3; ++slot) {
            columns.emplace_back(fmt::format("image_{}_mime", slot), "'image/jpeg'");
            columns.emplace_back(fmt::format("image_{}_data", slot), fmt::format("x'FFD8FF{}{}'", slot, n));
        }
        for (int slot = 1; slot <= 5; ++slot) {
            columns.emplace_back(fmt::format("ext_int_{}", slot), fmt::format("{}", -slot * n));
            columns.emplace_back(fmt::format("ext_float_{}", slot), fmt::format("{}.25", slot + n));
            columns.emplace_back(fmt::format("ext_text_{}", slot), fmt::format("'t{}'", slot));
            columns.emplace_back(fmt::format("ext_bool_{}", slot), slot % 2 ? "1" : "0");
        }
        std::string names;
        std::string values;
        for (const auto& [name, value] : columns) {
            names += (names.empty() ? "" : ",") + name;
            values += (values.empty() ? "" : ",") + value;
        }
        store.query(fmt::format("INSERT INTO inspections(id,{}) VALUES({},{})", names, n, values));
        store.query(fmt::format("INSERT INTO inspections(id,uuid,created_local,status,customer) "
                                "VALUES({0},'{{E{0}}}','2024-02-0{0}T09:00:00.000','{1}','')",
                                n + 1, n == 1 ? "Draft" : "Completed"));
    }
    // The table really alternates: no NULL in a full record, nothing but NULL
    // in the nullable columns of an empty one.
    const auto nullable = store.query("SELECT group_concat(name) FROM pragma_table_info('inspections') "
                                      "WHERE \"notnull\"=0 AND pk=0");
    const auto list = nullable.substr(0, nullable.find('\n'));
    std::string anyNull;
    for (std::size_t start = 0; start <= list.size();) {
        const auto end = std::min(list.find(',', start), list.size());
        anyNull += (anyNull.empty() ? "" : " OR ") + list.substr(start, end - start) + " IS NULL";
        start = end + 1;
    }
    EXPECT_EQ(store.query("SELECT count(*) FROM inspections WHERE id IN (1,3) AND (" + anyNull + ")"), "0\n");
    EXPECT_EQ(store.query("SELECT count(*) FROM inspections WHERE id IN (2,4) AND coalesce(" + list + ") IS NOT NULL"),
              "0\n");
}

}  // namespace norv::test

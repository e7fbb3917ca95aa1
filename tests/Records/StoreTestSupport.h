#pragma once

#include "Records/Database.h"
#include "RecordsTestSupport.h"

#include <memory>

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

}  // namespace norv::test

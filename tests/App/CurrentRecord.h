#pragma once

// The current record of the field program as its screens and its records
// file show it.

#include "App/ui/HeaderScreen.h"
#include "App/ui/PoleScreen.h"
#include "AppOutside.h"
#include "Configuration/Folders.h"
#include "TestSupport.h"

#include <QLineEdit>

#include <cstdint>
#include <string>

namespace norv::test {

// Runs SQL on the records file of the data folder with the sqlite3 tool.
inline std::string records(const std::string& sql) { return sqlite(pole::dataDirectory() / "inspections.sqlite3", sql); }

struct CurrentRecord {
    std::int64_t id = -1;  // 0: never saved; -1: its row is gone
    std::string mapNumber;
};

// The current record as HEADER shows it; HEADER is left shown. HEADER
// saves a record never saved as a new row; else HEADER's CONTINUE saves the
// current record, which rewrites its row and tells it from the others once
// they are marked. Its header must pass the rules for CONTINUE.
inline CurrentRecord currentRecord() {
    CurrentRecord found;
    const std::string before = records("SELECT count(*) FROM inspections");
    const auto showHeader = [] {
        return goHome() && pressShown(QStringLiteral("Header information")) && showing<pole::HeaderScreen>();
    };
    EXPECT_TRUE(showHeader()) << "HEADER opens from HOME";
    for (auto* box : contentPanel()->findChildren<QLineEdit*>()) {
        if (box->accessibleName() == "Map number") found.mapNumber = box->text().toStdString();
    }
    if (records("SELECT count(*) FROM inspections") != before) {
        found.id = 0;
        return found;
    }
    const std::string mark = "|mark";
    records("UPDATE inspections SET pole_number = pole_number || '" + mark + "'");
    // Not saved when the record's row is gone.
    const bool saved = pressShown(QStringLiteral("Continue to Pole Info")) && showing<pole::PoleScreen>();
    const std::string id = records("SELECT id FROM inspections WHERE pole_number NOT LIKE '%" + mark + "'");
    records("UPDATE inspections SET pole_number = substr(pole_number, 1, length(pole_number) - " +
            std::to_string(mark.size()) + ") WHERE pole_number LIKE '%" + mark + "'");
    if (saved && !id.empty() && id.find('\n') == id.size() - 1) found.id = std::stoll(id);
    if (!showing<pole::HeaderScreen>()) {
        EXPECT_TRUE(showHeader()) << "HEADER opens again";
    }
    return found;
}

}  // namespace norv::test

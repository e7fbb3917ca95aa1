/*
 * Sets up one device for sync tests: a temporary data folder, an open database in it, and helpers
 * that add records and list what the database and the sync folders hold. The listings are sets or
 * sorted text, so tests can compare them without regard to order.
 */
#pragma once

#include "Records/Database.h"
#include "TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace norv::test {

// A device's data folder with its inspection database and a few records.
struct SyncDevice {
    // Declared before the database because open() builds its path from it; destruction runs the
    // other way, so the database goes before the folder.
    TempDir data;
    std::unique_ptr<pole::Database> database = open();

    // Makes a further Database on the same file and leaves the member as it is.
    std::unique_ptr<pole::Database> open() const {
        return std::make_unique<pole::Database>(data / "inspections.sqlite3", "Pat Lee", "Eastern Standard Time",
                                                false);
    }
    pole::Database& db() { return *database; }

    // A saved draft with that pole number; returns its UUID.
    std::string add(const std::string& poleNumber) {
        pole::Inspection record = db().createInspection();
        record.pole_number = poleNumber;
        db().saveInspection(record);
        return record.uuid;
    }
    // Two records with the same pole number count once here but twice in uuids().
    std::set<std::string> poles() {
        std::set<std::string> numbers;
        for (const pole::Inspection& record : db().searchInspections("")) numbers.insert(record.pole_number);
        return numbers;
    }
    std::set<std::string> uuids() {
        std::set<std::string> found;
        for (const pole::Inspection& record : db().searchInspections("")) found.insert(record.uuid);
        return found;
    }
    std::filesystem::path backups() const { return data / "sync-backup"; }
    std::filesystem::path staging() const { return data / "sync-staging"; }
    // The names in a folder, sorted, separated by blanks.
    static std::string names(const std::filesystem::path& folder) {
        // directory_iterator promises no order, so the set does the sorting. A missing folder
        // gives the same empty text as an empty one.
        std::set<std::string> found;
        if (std::filesystem::exists(folder))
            for (const auto& entry : std::filesystem::directory_iterator(folder)) found.insert(entry.path().filename());
        std::string text;
        for (const std::string& name : found) text += (text.empty() ? "" : " ") + name;
        return text;
    }
};

}  // namespace norv::test

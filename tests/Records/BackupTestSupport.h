#pragma once

#include "RecordsTestSupport.h"

#include <fmt/format.h>

#include <filesystem>
#include <string>

namespace norv::test {

// A data folder with a closed live database holding three records: P1 with
// the photo a.jpg and a drawing kept only as bytes (its file is gone), P2
// sharing a.jpg and naming b.png, P3 without media.
struct LiveFolder {
    TempDir dir;
    std::filesystem::path database = dir / "inspections.sqlite3";
    std::filesystem::path media = dir / "media";

    LiveFolder() {
        newDatabaseFile(dir);
        std::filesystem::create_directories(media);
        writeFile(media / "a.jpg", "\xFF\xD8\xFF photo a");
        writeFile(media / "b.png", "\x89PNG photo b");
        sqlite(database,
               fmt::format("INSERT INTO inspections(uuid,created_local,customer,pole_number,photo1,photo2,"
                           "drawing_path,drawing_data) VALUES"
                           "('{{A}}','2024-03-01T08:00:00.000','Co','P1','{0}',NULL,'{2}',x'0102'),"
                           "('{{B}}','2024-03-01T09:00:00.000','Co','P2','{0}','{1}',NULL,NULL),"
                           "('{{C}}','2024-03-01T10:00:00.000','Co','P3',NULL,NULL,NULL,NULL)",
                           (media / "a.jpg").string(), (media / "b.png").string(),
                           (media / "gone.png").string()));
    }

    std::string path(const std::string& name) const { return (media / name).string(); }
};

// Names of the entries directly inside a folder, sorted, one per line.
inline std::string listing(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const auto& name : names) text += name + "\n";
    return text;
}

}  // namespace norv::test

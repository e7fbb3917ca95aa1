#pragma once

#include "Configuration/DeviceSettings.h"
#include "Configuration/Folders.h"
#include "Records/Database.h"
#include "Tablet/ui/FormCanvas.h"
#include "Tablet/ui/NativeTabletWorkspace.h"

#include <QEvent>
#include <QObject>

#include <fmt/format.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace norv::bench {

// Completed records in one statement, as a tablet crew's data folder holds
// them: many job pages of 20 rows.
inline void fillTabletRecords(pole::Database& database, int count) {
    const std::string sql = fmt::format(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<{}) "
        "INSERT INTO inspections(uuid,created_local,status,customer,inspector,weather,map_number,location,"
        "pole_number,notes,job_number,vintage,species,preservative,class,height,original,effective) "
        "SELECT printf('u-%d',i),printf('2026-01-%02d %02d:%02d:00',1+i/1440%28,i/60%24,i%60),'Completed',"
        "'Wrenholt Electric Cooperative','Pat Lee','Sunny',printf('M-%d',i/20),printf('County Rd %d',i%37),"
        "printf('P-%d',i),CASE WHEN i%3=0 THEN 'Woodpecker holes near the top' ELSE '' END,'J-7',"
        "'1975','SP','CCA','4','40',38+i%5,36+i%3 FROM n",
        count);
    char* error = nullptr;
    if (sqlite3_exec(database.connection(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
        throw std::runtime_error(error ? error : "fill failed");
}

// Counts the paintings of the form page.
struct PaintCounter : QObject {
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && dynamic_cast<pole::ui::FormCanvas*>(watched)) ++count;
        return false;
    }
};

// The tablet workspace in `host` as the mode switch makes it, over the data
// folder's database, with no dialogs or commands answered.
inline std::unique_ptr<pole::ui::NativeTabletWorkspace> makeTabletWorkspace(QWidget* host, QWidget* window,
                                                                           pole::Database& database,
                                                                           const pole::DeviceSettings& settings,
                                                                           const std::filesystem::path& folder) {
    return std::make_unique<pole::ui::NativeTabletWorkspace>(pole::ui::WorkspaceContext{
        [host] { return host; }, window, database, settings, pole::assetsDirectory(), folder,
        [](pole::ui::ContentDialog&) -> QCoro::Task<pole::ui::ContentDialogResult> {
            co_return pole::ui::ContentDialogResult::None;
        },
        [](std::string) {}, [] { return false; }, {}});
}

}  // namespace norv::bench

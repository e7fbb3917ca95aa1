#include "App/TabletCommands.h"

#include <array>

namespace pole {
namespace {

constexpr std::array<RibbonItem, 9> fileItems = {{{"EXPORT PDF RECORDS", "pdf"},
                                                   {"EXPORT GEOPACKAGE", "gpkg"},
                                                   {"EXPORT EXCEL", "excel"},
                                                   {"EXPORT ACCESS", "access"},
                                                   {"BACKUP", "backup"},
                                                   {"RESTORE", "restore"},
                                                   {"CLEAR RECORDS", "clear"},
                                                   {"SYNC DATA", "sync"},
                                                   {"EXIT", "exit"}}};
constexpr std::array<RibbonItem, 2> formItems = {{{"POLE RECORDS", "records"}, {"TIME SHEET", "timesheet"}}};
constexpr std::array<RibbonItem, 1> settingItems = {{{"OPEN SETTINGS", "settings"}}};

constexpr std::array<RibbonMenu, 3> menus = {
    {{"FILE", fileItems}, {"FORMS", formItems}, {"SETTINGS", settingItems}}};

}  // namespace

std::span<const RibbonMenu> ribbonMenus() {
    return menus;
}

std::string nextMode(std::string_view mode) {
    return mode == "Tablet" ? "Handheld" : "Tablet";
}

}  // namespace pole

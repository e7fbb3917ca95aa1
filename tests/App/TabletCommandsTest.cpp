#include "App/TabletCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(TabletCommands, RibbonMenusCarryTheirCaptionsAndWords) {
    using Items = std::vector<std::pair<std::string, std::string>>;
    const std::vector<std::pair<std::string, Items>> expected = {
        {"FILE",
         {{"EXPORT PDF RECORDS", "pdf"},
          {"EXPORT GEOPACKAGE", "gpkg"},
          {"EXPORT EXCEL", "excel"},
          {"EXPORT ACCESS", "access"},
          {"BACKUP", "backup"},
          {"RESTORE", "restore"},
          {"CLEAR RECORDS", "clear"},
          {"SYNC DATA", "sync"},
          {"EXIT", "exit"}}},
        {"FORMS", {{"POLE RECORDS", "records"}, {"TIME SHEET", "timesheet"}}},
        {"SETTINGS", {{"OPEN SETTINGS", "settings"}}},
    };
    std::vector<std::pair<std::string, Items>> actual;
    for (const pole::RibbonMenu& menu : pole::ribbonMenus()) {
        Items items;
        for (const pole::RibbonItem& item : menu.items) items.emplace_back(item.caption, item.word);
        actual.emplace_back(menu.title, items);
    }
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(pole::ribbonCaption("gpkg"), "EXPORT GEOPACKAGE");
    EXPECT_EQ(pole::ribbonCaption("cycle-mode"), "") << "the mode button's word is not on the ribbon";
}

TEST(TabletCommands, FileOperationKindsAndModeSwitch) {
    const std::pair<const char*, std::optional<int>> kinds[] = {
        {"backup", 0}, {"restore", 1}, {"excel", 2}, {"access", 3}, {"gpkg", 4},
        {"pdf", std::nullopt}, {"Backup", std::nullopt}, {"", std::nullopt}};
    for (const auto& [word, kind] : kinds) EXPECT_EQ(pole::fileOperationKind(word), kind) << word;

    const std::pair<const char*, const char*> modes[] = {
        {"Tablet", "Handheld"}, {"Handheld", "Tablet"}, {"Desktop", "Tablet"}, {"tablet", "Tablet"}};
    for (const auto& [from, to] : modes) EXPECT_EQ(pole::nextMode(from), to) << from;
}

}  // namespace

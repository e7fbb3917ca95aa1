#include "App/FileOperations.h"
#include "App/TabletCommands.h"
#include "App/ui/Commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Each word the ribbon sends has one item and reaches a handler; a file
// operation's word starts the operation of that word; every handled word
// but the mode button's is on the ribbon, so no handler is left unreachable.
TEST(TabletCommands, RibbonMenusCarryTheirCaptionsAndWords) {
    std::set<std::string_view> words;
    for (const pole::RibbonMenu& menu : pole::ribbonMenus()) {
        EXPECT_FALSE(menu.title.empty());
        EXPECT_FALSE(menu.items.empty()) << menu.title;
        for (const pole::RibbonItem& item : menu.items) {
            EXPECT_TRUE(words.insert(item.word).second) << item.word << " is on the ribbon twice";
            EXPECT_FALSE(item.caption.empty()) << item.word;
            EXPECT_NE(pole::tabletHandler(item.word), nullptr) << item.word << " reaches no handler";
        }
    }
    for (const pole::TransferKind& operation : pole::fileOperations()) {
        EXPECT_TRUE(words.contains(operation.word)) << operation.word << " is not on the ribbon";
        EXPECT_EQ(pole::fileOperationFor(operation.word), operation.operation) << operation.word;
    }
    for (const pole::TabletCommand& command : pole::tabletCommands()) {
        if (command.word == "cycle-mode") continue;  // the mode button's word
        EXPECT_TRUE(words.contains(command.word)) << command.word << " is handled but not on the ribbon";
    }
    EXPECT_FALSE(words.contains("cycle-mode")) << "the mode button's word is not on the ribbon";
    EXPECT_NE(pole::tabletHandler("cycle-mode"), nullptr);
    for (const char* word : {"", "Backup", "PDF", "open-settings"})
        EXPECT_EQ(pole::tabletHandler(word), nullptr) << word;
}

// A settings word runs on the handheld page unless it belongs to the
// settings window alone; unknown words have no row.
TEST(TabletCommands, SettingsWordsHaveOneRowEach) {
    std::set<std::string_view> words;
    for (const pole::SettingsCommand& command : pole::settingsCommands()) {
        EXPECT_TRUE(words.insert(command.word).second) << command.word;
        EXPECT_NE(command.run, nullptr) << command.word;
        EXPECT_EQ(pole::settingsCommand(command.word), &command) << command.word;
    }
    ASSERT_NE(pole::settingsCommand("gps-source"), nullptr);
    EXPECT_TRUE(pole::settingsCommand("gps-source")->windowOnly);
    for (const char* word : {"", "refresh", "Inspector"}) EXPECT_EQ(pole::settingsCommand(word), nullptr) << word;
}

TEST(TabletCommands, ModeSwitch) {
    const std::pair<const char*, const char*> modes[] = {
        {"Tablet", "Handheld"}, {"Handheld", "Tablet"}, {"Desktop", "Tablet"}, {"tablet", "Tablet"}};
    for (const auto& [from, to] : modes) EXPECT_EQ(pole::nextMode(from), to) << from;
}

}  // namespace

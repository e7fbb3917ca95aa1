#include "App/EntryCommand.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Branch = pole::EntryCommand::Branch;
namespace fs = std::filesystem;

TEST(EntryCommand, ChoosesTheBranchAndTheDataFolder) {
    const fs::path cwd = fs::current_path();
    struct Case {
        std::vector<std::string> arguments;
        Branch branch;
        std::optional<fs::path> dataFolder;
    };
    const Case cases[] = {
        {{"NORV"}, Branch::Application, std::nullopt},
        {{"NORV", "--data-dir", "rel/data"}, Branch::Application, cwd / "rel/data"},
        {{"NORV", "--data-dir", "/srv/norv"}, Branch::Application, fs::path("/srv/norv")},
        {{"NORV", "--data-dir"}, Branch::Application, std::nullopt},
        {{"NORV", "--data-dir", "a", "b"}, Branch::Application, std::nullopt},
        {{"NORV", "--DATA-DIR", "a"}, Branch::Application, std::nullopt},
        {{"NORV", "--data-dir", ""}, Branch::Application, std::nullopt},
        {{"NORV", "a", "--data-dir"}, Branch::Application, std::nullopt},
        {{"NORV", "--verbose"}, Branch::Application, std::nullopt},
        {{"NORV", "x", "--gps-scan-probe", "COM1"}, Branch::Application, std::nullopt},
        {{"NORV", "--GPS-SCAN-PROBE", "COM1", "4800"}, Branch::Application, std::nullopt},
        {{"NORV", "--gps-scan-probe", "COM1", "4800"}, Branch::PortProbe, std::nullopt},
    };
    for (const Case& c : cases) {
        const pole::EntryCommand command = pole::parseEntryCommand(c.arguments);
        const std::string line = testing::PrintToString(c.arguments);
        EXPECT_EQ(command.branch, c.branch) << line;
        EXPECT_EQ(command.dataDirectoryOverride, c.dataFolder) << line;
    }
}

TEST(EntryCommand, ReadsTheProbeArgumentsOrRefusesThem) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> port;
        std::uint32_t baud;
    };
    const Case cases[] = {
        {{"NORV", "--gps-scan-probe", "COM7", "9600"}, "COM7", 9600},
        {{"NORV", "--gps-scan-probe", "COM7", "9600", "extra"}, "COM7", 9600},
        {{"NORV", "--gps-scan-probe", "COM7", "4294967295"}, "COM7", 4294967295u},
        {{"NORV", "--gps-scan-probe", "COM7"}, std::nullopt, 0},
        {{"NORV", "--gps-scan-probe"}, std::nullopt, 0},
        {{"NORV", "--gps-scan-probe", "COM7", "fast"}, std::nullopt, 0},
        {{"NORV", "--gps-scan-probe", "COM7", "-4800"}, std::nullopt, 0},
        {{"NORV", "--gps-scan-probe", "COM7", "4294967296"}, std::nullopt, 0},
        {{"NORV", "--gps-scan-probe", "COM\xC3\xA9", "4800"}, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const pole::EntryCommand command = pole::parseEntryCommand(c.arguments);
        const std::string line = testing::PrintToString(c.arguments);
        EXPECT_EQ(command.branch, Branch::PortProbe) << line;
        EXPECT_EQ(command.probePort, c.port) << line;
        EXPECT_EQ(command.probeBaudRate, c.baud) << line;
        EXPECT_FALSE(command.dataDirectoryOverride) << line;
    }
}

}  // namespace

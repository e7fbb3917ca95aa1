#include "Platform/KnownFolders.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using norv::test::ScopedEnv;

TEST(KnownFolders, FollowTheXdgVariables) {
    struct Case {
        const char* xdg;
        const char* home;
        std::filesystem::path expected;
    };
    const Case cases[] = {
        {"/srv/data", "/home/crew", "/srv/data"},
        {nullptr, "/home/crew", "/home/crew/.local/share"},
        {"", "/home/crew", "/home/crew/.local/share"},
        {"relative/path", "/home/crew", "/home/crew/.local/share"},
    };
    for (const auto& c : cases) {
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(pole::platform::localAppDataFolder(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", "/home/crew");
    EXPECT_EQ(pole::platform::userConfigFolder(), "/home/crew/.config");
}

TEST(KnownFolders, ProgramFolderHoldsTheRunningExecutable) {
    const auto folder = pole::platform::programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(std::filesystem::exists(folder / "norv_platform_tests"));
}

}  // namespace

#include "App/ConfigurationInstallNotice.h"

#include <gtest/gtest.h>

namespace {

using pole::installFailureNotice;
using pole::InstallFailureNotice;

TEST(ConfigurationInstallNoticeTest, SaysWhetherTheNewVersionIsActive) {
    struct Case {
        bool installed;
        const char* reason;
        InstallFailureNotice expected;
    };
    const Case cases[] = {
        {false, "Configuration checksum failed.", {"Configuration not installed", "Configuration checksum failed."}},
        {false, "", {"Configuration not installed", ""}},
        {true,
         "Cannot read settings.xml.",
         {"Configuration installed",
          "The configuration was installed but could not be reloaded: Cannot read settings.xml. Restart NORV to use it."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(installFailureNotice(c.installed, c.reason), c.expected);
    }
}

}  // namespace

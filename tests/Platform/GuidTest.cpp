#include "Platform/Guid.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Guid, IsBracedUpperCaseVersion4) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string guid = pole::platform::newGuid();
        ASSERT_TRUE(pole::platform::isGuidText(guid)) << guid;
        EXPECT_EQ(guid[15], '4') << guid;
        EXPECT_NE(std::string("89AB").find(guid[20]), std::string::npos) << guid;
        EXPECT_TRUE(seen.insert(guid).second) << guid;
    }
}

TEST(Guid, RecognisesOnlyTheRegistryForm) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"{0123ABCD-4567-89EF-0123-456789ABCDEF}", true},
        {"{0123abcd-4567-89ef-0123-456789abcdef}", false},
        {"0123ABCD-4567-89EF-0123-456789ABCDEF", false},
        {"{0123ABCD-4567-89EF-0123-456789ABCDEF", false},
        {"{0123ABCD+4567-89EF-0123-456789ABCDEF}", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(pole::platform::isGuidText(c.text), c.valid) << c.text;
}

}  // namespace

/*
 * Checks that the text of each mode parses back to the same mode and that other texts are refused.
 */
#include "App/Mode.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using pole::Mode;

TEST(Mode, SettingsTextsReadAndWriteBack) {
    for (const Mode mode : {Mode::Handheld, Mode::Tablet, Mode::Desktop}) {
        EXPECT_EQ(pole::parseMode(pole::modeText(mode)), mode) << pole::modeText(mode);
    }
    EXPECT_EQ(pole::modeText(Mode::Desktop), "Desktop");
}

TEST(Mode, OtherTextsAreRefused) {
    // A wrong case or a trailing space is refused too, so the match is exact; a text that is
    // accepted reaches ADD_FAILURE.
    for (const char* text : {"", "handheld", "Tablet ", "Phone"}) {
        try {
            pole::parseMode(text);
            ADD_FAILURE() << "accepted \"" << text << "\"";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()), "Mode must be Handheld, Tablet or Desktop.") << text;
        }
    }
}

}  // namespace

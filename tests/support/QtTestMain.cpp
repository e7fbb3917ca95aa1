#include "RecordingFailureReporter.h"
#include "UI/ui/Application.h"

#include <gtest/gtest.h>

namespace norv::test {

RecordingFailureReporter& applicationFailures() {
    static RecordingFailureReporter failures;
    return failures;
}

}  // namespace norv::test

int main(int argc, char** argv) {
    // Screenshots for a person to look at are taken on a real display.
    if (!qEnvironmentVariableIsSet("NORV_SCREENSHOT_DIR")) qputenv("QT_QPA_PLATFORM", "offscreen");
    pole::ui::Application app(argc, argv, norv::test::applicationFailures().reporter());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

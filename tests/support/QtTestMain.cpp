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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    pole::ui::Application app(argc, argv, norv::test::applicationFailures().reporter());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "RecordingFailureReporter.h"
#include "UI/ui/Application.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace norv::test {

RecordingFailureReporter& applicationFailures() {
    static RecordingFailureReporter failures;
    return failures;
}

}  // namespace norv::test

namespace {

// The offscreen platform: on one screen of NORV_TEST_SCREEN_WIDTH x
// NORV_TEST_SCREEN_HEIGHT when the program is built with them, described in
// a file of `folder`; else on the platform's own screen.
QByteArray offscreenPlatform([[maybe_unused]] std::optional<QTemporaryDir>& folder) {
#if defined(NORV_TEST_SCREEN_WIDTH) && defined(NORV_TEST_SCREEN_HEIGHT)
    folder.emplace();
    const QString path = folder->filePath(QStringLiteral("screens.json"));
    const QByteArray screens = R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": )" +
                               QByteArray::number(NORV_TEST_SCREEN_WIDTH) +
                               R"(, "height": )" + QByteArray::number(NORV_TEST_SCREEN_HEIGHT) + "}]}";
    QFile file(path);
    if (!folder->isValid() || !file.open(QIODevice::WriteOnly) || file.write(screens) != screens.size() ||
        !file.flush()) {
        qFatal("cannot describe the test screen in %s", qPrintable(path));
    }
    return "offscreen:configfile=" + QFile::encodeName(path);
#else
    return "offscreen";
#endif
}

}  // namespace

int main(int argc, char** argv) {
    // Screenshots for a person to look at are taken on a real display.
    std::optional<QTemporaryDir> screens;
    if (!qEnvironmentVariableIsSet("NORV_SCREENSHOT_DIR")) qputenv("QT_QPA_PLATFORM", offscreenPlatform(screens));
    pole::ui::Application app(argc, argv, norv::test::applicationFailures().reporter());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#pragma once

#include "App/ui/FileScreen.h"
#include "Configuration/ConfigurationStore.h"
#include "HomeFixture.h"
#include "OwnFileRoom.h"

#include <QLineEdit>
#include <QTest>

#include <utility>

namespace norv::test {

// The application on the FILE screen of the handheld layout, with records.
class FileTest : public HomeTest {
protected:
    FileTest() : HomeTest(inForce) {}

    // FILE as the crew opens it: HOME's FILE.
    void showFiles() {
        EXPECT_TRUE(norv::test::goHome() && norv::test::pressShown(QStringLiteral("File")) &&
                    norv::test::showing<pole::FileScreen>())
            << "FILE opens from HOME";
    }
    // Clicks the screen's button like a person would.
    void click(const QString& name) {
        QAbstractButton* button = named(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Waits for a message; answers its title and text and dismisses it.
    static std::pair<QString, QString> message(int timeoutMs = 30000) {
        return norv::test::dismissedMessage(timeoutMs);
    }
    // Presses a button of the dialog that is open, once it is.
    void answer(const QString& title, const QString& button) {
        pole::ui::ContentDialog* dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr) << title.toStdString();
        ASSERT_EQ(norv::test::titleOf(dialog), title);
        QAbstractButton* pressed = findButton(dialog, button);
        ASSERT_NE(pressed, nullptr) << button.toStdString();
        QTest::mouseClick(pressed, Qt::LeftButton);
        norv::test::dialogsClosed();
    }
    // Activates a configuration version holding the given files.
    void activate(const std::vector<std::pair<std::string, std::string>>& files) {
        const std::filesystem::path configuration = pole::dataDirectory() / "configuration";
        std::filesystem::create_directories(configuration / "config-1");
        writeFile(configuration / "active.txt", "config-1\n");
        for (const auto& [name, content] : files) writeFile(configuration / "config-1" / name, content);
    }
    std::string count() const { return query("SELECT count(*) FROM inspections"); }
    // Makes a saved record the one the screens work on, as a person does:
    // shown on HOME, then EDIT.
    void edit(const pole::Inspection& record) {
        EXPECT_TRUE(norv::test::openForEditing(record.id)) << "record " << record.id << " opens";
    }
    // The map number of the record the screens work on, as its header
    // screen shows it, opened from HOME. A record never saved is saved, as
    // a new row, when its header opens.
    QString currentMapNumber() {
        if (!norv::test::goHome() || !norv::test::pressShown(QStringLiteral("Header information")))
            return QStringLiteral("(no header shown)");
        auto* box = named<QLineEdit>("Map number");
        return box ? box->text() : QStringLiteral("(no header shown)");
    }
};

}  // namespace norv::test

#include "ConfigEditor/ConfigurationVersions.h"
#include "ConfigEditor/Draft.h"
#include "Configuration/ConfigurationValidation.h"
#include "EditorDataFixture.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using norv::test::readFile;

QString program(const char* name) { return QString::fromStdString((pole::assetsDirectory() / name).string()); }

std::vector<std::string> linesOf(const QByteArray& output) {
    std::vector<std::string> lines;
    std::istringstream in(output.toStdString());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class TwoProgramsTest : public ::testing::Test, protected norv::test::EditorDataFixture {
protected:
    QString dataArgument() const { return QString::fromStdString(data().string()); }
    std::vector<fs::path> versions() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(configuration()))
            if (entry.path().filename().string().starts_with("config-")) found.push_back(entry.path());
        return found;
    }
};

// The editor's saves and the field program's installs, in two processes at
// once on one data folder: every write that reported success is a complete
// version of its own, and each pointer names a complete version.
TEST_F(TwoProgramsTest, BothProgramsWritingAtOnceLoseNothing) {
    constexpr int writes = 12;
    QProcess editor, device;
    const QString programFolder = QString::fromStdString(pole::assetsDirectory().string());
    editor.start(program("config_save_driver"),
                 {"editor", programFolder, dataArgument(), QString::number(writes), "Editor "});
    device.start(program("config_save_driver"),
                 {"device", programFolder, dataArgument(), QString::number(writes), "Device "});
    ASSERT_TRUE(editor.waitForFinished(300000));
    ASSERT_TRUE(device.waitForFinished(300000));
    ASSERT_EQ(editor.exitCode(), 0) << editor.readAllStandardError().toStdString();
    ASSERT_EQ(device.exitCode(), 0) << device.readAllStandardError().toStdString();
    std::vector<std::string> written = linesOf(editor.readAllStandardOutput());
    const std::vector<std::string> installed = linesOf(device.readAllStandardOutput());
    EXPECT_EQ(written.size(), std::size_t{writes});
    EXPECT_EQ(installed.size(), std::size_t{writes});
    written.insert(written.end(), installed.begin(), installed.end());

    // One version per write, and the shipped baseline.
    const std::vector<fs::path> all = versions();
    EXPECT_EQ(all.size(), written.size() + 1);
    std::set<std::string> found;
    for (const fs::path& version : all) {
        SCOPED_TRACE(version.filename().string());
        EXPECT_NO_THROW(pole::config::validateConfigurationFolder(version));
        const std::string weather = readFile(version / "Weather.xml");
        for (const std::string& name : written)
            if (weather.find("name=\"" + name + "\"") != std::string::npos) found.insert(name);
    }
    EXPECT_EQ(found, std::set<std::string>(written.begin(), written.end()));
    EXPECT_EQ(countEntries("stage-"), 0);
    for (const char* pointer : {"active.txt", "previous.txt"}) {
        const std::string name = readFile(configuration() / pointer);
        EXPECT_TRUE(pole::config::isVersionName(name)) << pointer;
        EXPECT_TRUE(fs::is_directory(configuration() / name)) << pointer;
    }
}

// A real run of the field program on the data folder the editor saved to:
// its start-up imports the saved species catalog into its database.
TEST_F(TwoProgramsTest, FieldProgramStartsWithTheSavedConfiguration) {
    fs::create_directories(configuration() / "editor-00000000000000aa");
    pole::config::Draft draft(locations(), configuration() / "editor-00000000000000aa");
    draft.load();
    draft.putEntry("SpeciesBrands.xml", draft.readXml("SpeciesBrands.xml"), std::nullopt,
                   pole::config::XmlEntry{"Species", "", {{"code", "RS"}, {"name", "Red Spruce"}}});
    draft.save();

    QProcess norv;
    norv.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    norv.start(program("NORV"), {"--data-dir", dataArgument()});
    ASSERT_TRUE(norv.waitForStarted());
    const fs::path database = data() / "inspections.sqlite3";
    std::string label;
    const bool imported = norv::test::pollUntil(
        [&] {
            if (!fs::exists(database)) return false;
            label = norv::test::runCommand("sqlite3 -readonly " + norv::test::shellQuote(database.string()) +
                                           " \"SELECT label FROM pole_species WHERE code='RS'\" 2>/dev/null")
                        .output;
            return label == "Red Spruce\n";
        },
        120s);
    norv.kill();
    norv.waitForFinished();
    EXPECT_TRUE(imported) << label;
}

// The editor as a program: it starts on the data folder it is given and
// makes its own scratch folder there.
TEST_F(TwoProgramsTest, EditorStartsAsAProgram) {
    QProcess editor;
    editor.start(program("NORVconfig"), {"--data-dir", dataArgument()});
    ASSERT_TRUE(editor.waitForStarted());
    const fs::path log = data() / "logs" / "NORVconfig-startup.log";
    const bool activated = norv::test::pollUntil(
        [&] { return fs::exists(log) && readFile(log).find("Configuration editor window activated") != std::string::npos; },
        120s);
    editor.kill();
    editor.waitForFinished();
    ASSERT_TRUE(activated);
    EXPECT_NE(readFile(log).find("Configuration editor entry"), std::string::npos);
    EXPECT_EQ(countEntries("editor-"), 1);
    // What the editor writes is its owner's alone: it may hold the sync key.
    EXPECT_EQ(fs::status(log).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

}  // namespace

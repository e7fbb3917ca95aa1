/*
 * Tests how device settings are read from settings.xml, checked and saved back. The fixture fixes
 * the system time zone and supplies a temporary folder; most tests write XML there, read it and
 * compare either the resulting record or the exact refusal. Further tests cover saving: a read and
 * a save must preserve the data, a failed save must leave the old file as it was, and two
 * processes saving at once must never expose a partial file. Those checks also look for temporary
 * files left in the folder.
 */
#include "Configuration/DeviceSettings.h"
#include "ConfigTestSupport.h"
#include "HostileInput.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <set>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using norv::test::refusalOf;
using norv::test::readFile;
using norv::test::runCommand;
using norv::test::shellQuote;
using norv::test::TempDir;
using norv::test::writeFile;
using pole::DeviceSettings;
using pole::readSettings;

// Sorted because a directory is listed in no fixed order. Comparing the whole list with one name
// also reveals a temporary under a name the test does not know.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Makes the system zone, and so the default TimeZone, known for one test.
class DeviceSettingsTest : public ::testing::Test {
protected:
    // America/Chicago is the zone behind the "Central Standard Time" expected of the defaults.
    void SetUp() override { ::setenv("TZ", "America/Chicago", 1); }
    void TearDown() override { ::unsetenv("TZ"); }

    // A settings file holding the given key elements.
    fs::path settingsWith(const std::string& keys) {
        // The keys go in as raw XML, so a case can hold markup faults and must do its own
        // escaping. A second call in the same test overwrites the first file.
        writeFile(dir / "settings.xml", "<?xml version=\"1.0\"?>\n<Settings>" + keys + "</Settings>\n");
        return dir / "settings.xml";
    }
    TempDir dir;
};

TEST_F(DeviceSettingsTest, MissingFileIsCreatedWithDefaults) {
    // The folder "new" does not exist yet, so the read has to create it as well as the file.
    const fs::path path = dir / "new" / "settings.xml";
    const DeviceSettings settings = readSettings(path);
    EXPECT_EQ(settings, DeviceSettings());
    EXPECT_EQ(settings.timeZone, "Central Standard Time");
    // Compared byte for byte, so a change to a default value or to the writer's layout needs the
    // same change in settings-default.xml.
    EXPECT_EQ(readFile(path), readFile(norv::test::sourceDir() / "tests/Configuration/settings-default.xml"));
    EXPECT_EQ(runCommand("xmllint --noout " + shellQuote(path.string()) + " 2>&1").exitCode, 0);
    EXPECT_FALSE(fs::exists(dir / "new" / "settings.xml.tmp"));
}

TEST_F(DeviceSettingsTest, SaveReadRoundTrip) {
    DeviceSettings settings;
    settings.mode = "Tablet";
    settings.reportLayout = "WRZN";
    // Holds characters that XML must escape, and an accented capital as two UTF-8 bytes. The
    // escape \x89 ends at the m, which is not a hex digit.
    settings.inspector = "Pat O'Neil <Crew 4> & \xC3\x89mile";
    settings.customer = "Lakes & Plains <Co-op>";
    settings.gpsComPort = "COM12";
    settings.gpsBaudRate = 921600;
    settings.gpsUereMeters = 0.1;
    settings.gpsGreenBelowMeters = 2.5;
    settings.gpsRedFromMeters = 12.25;
    settings.gpsToleranceMeters = 10000;
    settings.effectiveCircumferenceWarningPercent = 1;
    settings.timeZone = "Hawaiian Standard Time";
    settings.edmEnabled = settings.groundingEnabled = settings.clearancesEnabled = true;
    settings.virtualKeyboardEnabled = settings.checkGpsCadastral = settings.advancedWeatherData = true;
    settings.acceptMultipleInspectionMethods = settings.gpsAdvancedMode = true;
    settings.gpsEnabled = settings.circCalcEnabled = false;
    const fs::path path = dir / "settings.xml";
    settings.save(path);
    const std::string text = readFile(path);
    EXPECT_NE(text.find("<Customer>Lakes &amp; Plains &lt;Co-op&gt;</Customer>"), std::string::npos);
    // Numbers are written in two styles: this one without padding, the tolerance below always with
    // two decimals.
    EXPECT_NE(text.find("<GpsUereMeters>0.1</GpsUereMeters>"), std::string::npos);
    EXPECT_NE(text.find("<GpsToleranceMeters>10000.00</GpsToleranceMeters>"), std::string::npos);
    EXPECT_EQ(runCommand("xmllint --noout " + shellQuote(path.string()) + " 2>&1").exitCode, 0);
    const DeviceSettings read = readSettings(path);
    EXPECT_EQ(read, settings);
    // Saving what was read must give the same bytes, so repeated saves cannot make the file drift.
    read.save(path);
    EXPECT_EQ(readFile(path), text);
}

TEST_F(DeviceSettingsTest, ValuesAreTrimmedAndNormalised) {
    // Desktop is accepted on reading but becomes Tablet. AdvancedInvoicing is a known key whose
    // value is ignored, so any text passes. Zero is allowed for GpsUereMeters, unlike the green
    // threshold, which must be positive.
    const DeviceSettings s = readSettings(
        settingsWith("<Mode>\n  Desktop \t</Mode><Inspector>  Lee </Inspector><GpsRedFromMeters>1e1</GpsRedFromMeters>"
                     "<GpsUereMeters>0</GpsUereMeters><AdvancedInvoicing>whatever</AdvancedInvoicing>"
                     "<GpsToleranceMeters>10000</GpsToleranceMeters><Customer><![CDATA[A&B]]></Customer>"));
    EXPECT_EQ(s.mode, "Tablet");
    EXPECT_EQ(s.inspector, "Lee");
    EXPECT_EQ(s.gpsRedFromMeters, 10.0);
    EXPECT_EQ(s.gpsToleranceMeters, 10000.0);
    EXPECT_EQ(s.customer, "A&B");
}

TEST_F(DeviceSettingsTest, UnknownKeyIsReportedFirstInByteOrder) {
    // Byte order puts capitals before small letters: A is 0x41 and a is 0x61, so Alpha comes
    // before advancedInvoicing and zeta, although it stands second in the file.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { readSettings(settingsWith("<zeta/><Alpha/><advancedInvoicing/>")); }),
              "Unknown setting in settings.xml: Alpha");
}

TEST_F(DeviceSettingsTest, EveryRuleHasItsSentence) {
    struct Case {
        std::string keys;
        std::string message;
    };
    // Keys left out keep their defaults, so a green threshold of 10 is refused against the default
    // red one. The tolerance takes plain decimals only: 1e3 is refused though its value is in
    // range, while GpsRedFromMeters accepts 1e1 in the test above. In the last case EdmEnabled
    // stands first in the file but ReportLayout is reported, so the order of the rules decides,
    // not that of the keys.
    const Case cases[] = {
        {"<Mode>handheld</Mode>", "Mode must be Handheld, Tablet or Desktop."},
        {"<ReportLayout>legacy</ReportLayout>", "ReportLayout must be Legacy or WRZN."},
        {"<GpsComPort>COM0</GpsComPort>", "GpsComPort must be a COM port such as COM5."},
        {"<GpsComPort>/dev/ttyS0</GpsComPort>", "GpsComPort must be a COM port such as COM5."},
        {"<GpsBaudRate></GpsBaudRate>", "GpsBaudRate must be a supported serial baud rate."},
        {"<GpsBaudRate>+4800</GpsBaudRate>", "GpsBaudRate must be a supported serial baud rate."},
        {"<GpsBaudRate>4801</GpsBaudRate>", "GpsBaudRate must be a supported serial baud rate."},
        {"<GpsUereMeters>-1</GpsUereMeters>", "GpsUereMeters must be a finite nonnegative number."},
        {"<GpsGreenBelowMeters>inf</GpsGreenBelowMeters>", "GpsGreenBelowMeters must be a finite nonnegative number."},
        {"<GpsRedFromMeters>1,5</GpsRedFromMeters>", "GpsRedFromMeters must be a finite nonnegative number."},
        {"<GpsGreenBelowMeters>10</GpsGreenBelowMeters>", "GPS thresholds must be positive and in ascending order."},
        {"<GpsGreenBelowMeters>0</GpsGreenBelowMeters>", "GPS thresholds must be positive and in ascending order."},
        {"<TimeZone>America/Chicago</TimeZone>", "TimeZone must be a supported US Windows time zone identifier."},
        {"<Customer>   </Customer>", "Customer cannot be blank in settings.xml."},
        {"<ResistanceUnit>kOhms</ResistanceUnit>", "ResistanceUnit is defined as Ohms."},
        {"<GpsToleranceMeters>10000.01</GpsToleranceMeters>",
         "GpsToleranceMeters must be between 0 and 10000, with at most two decimals."},
        {"<GpsToleranceMeters>1.234</GpsToleranceMeters>",
         "GpsToleranceMeters must be between 0 and 10000, with at most two decimals."},
        {"<GpsToleranceMeters>1e3</GpsToleranceMeters>",
         "GpsToleranceMeters must be between 0 and 10000, with at most two decimals."},
        {"<EffectiveCircumferenceWarningPercent>0</EffectiveCircumferenceWarningPercent>",
         "EffectiveCircumferenceWarningPercent must be 1\u2013100."},
        {"<EffectiveCircumferenceWarningPercent>+5</EffectiveCircumferenceWarningPercent>",
         "EffectiveCircumferenceWarningPercent must be 1\u2013100."},
        {"<VirtualKeyboardEnabled>True</VirtualKeyboardEnabled>", "VirtualKeyboardEnabled must be true or false."},
        {"<EdmEnabled>1</EdmEnabled>", "EdmEnabled must be true or false."},
        {"<Mode>Tablet</Mode><Mode>Tablet</Mode>", "Duplicate setting in settings.xml: Mode"},
        {"<Inspector><b/></Inspector>", "Nested settings.xml elements are not supported."},
        // The first failing rule wins.
        {"<EdmEnabled>x</EdmEnabled><ReportLayout>x</ReportLayout>", "ReportLayout must be Legacy or WRZN."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { readSettings(settingsWith(c.keys)); }), c.message) << c.keys;
    }
    // Here the keys member holds a whole document, written to the file without the Settings
    // wrapper. Faults of syntax share one message, and a document type declaration is refused in
    // the same way.
    const Case documents[] = {
        {"<Config/>", "settings.xml must have a Settings root element."},
        {"<?xml version=\"1.0\"?><Settings>x</Settings>", "(no error)"},  // text in the root is ignored
        {"", "Cannot read settings.xml. Check its XML syntax and file permissions."},
        {"<!DOCTYPE Settings><Settings/>", "Cannot read settings.xml. Check its XML syntax and file permissions."},
        {"<Settings><Mode>Tablet</Settings>", "Cannot read settings.xml. Check its XML syntax and file permissions."},
    };
    for (const auto& c : documents) {
        writeFile(dir / "settings.xml", c.keys);
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { readSettings(dir / "settings.xml"); }), c.message) << c.keys;
    }
}

// Whatever the reader accepts, the writer can write again.
TEST_F(DeviceSettingsTest, TextTheWriterCannotWriteIsRefused) {
    const std::string invalid = "Invalid text in settings.xml.";
    // Character references get control characters past the XML parser, so the settings reader must
    // look for them itself. Trimming comes first: a tab or line feed at either end is gone before
    // the check, and one in the middle is refused.
    const std::pair<std::string, std::string> cases[] = {
        {"<Inspector>Pat&#9;Lee</Inspector>", invalid},
        {"<Customer>Lakeshore&#10;Power</Customer>", invalid},
        {"<ResistanceReadingLabel>Read&#13;ing</ResistanceReadingLabel>", invalid},
        {"<Inspector>&#9;Pat Lee&#10;</Inspector>", "(no error)"},  // trimmed away
        {"<AdvancedInvoicing>a&#9;b</AdvancedInvoicing>", "(no error)"},  // never read
    };
    for (const auto& [keys, message] : cases) {
        // Reading and saving share one check, but the expected sentence differs from the one save
        // gives for a control character, so a match shows that the reader refused.
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { readSettings(settingsWith(keys)).save(dir / "saved.xml"); }), message) << keys;
    }
}

// Reading is bounded like every configuration file: at most 30,000 nodes,
// counting the declaration and attributes.
TEST_F(DeviceSettingsTest, NodeLimitBoundsTheRead) {
    const std::string unreadable = "Cannot read settings.xml. Check its XML syntax and file permissions.";
    // An empty comment is a cheap way to add exactly one node. With 29,998 of them the document is
    // just within 30,000, so the rest of it counts as two; one more comment, or an XML
    // declaration, takes it over.
    const auto comments = [](int count) {
        std::string text = "<Settings>";
        for (int i = 0; i < count; ++i) text += "<!---->";
        return text + "</Settings>";
    };
    std::string keys = "<Settings>";
    // The names are all different and the text comes to about 14 MB. The expected message is the
    // one for an unreadable file, not for an unknown setting, so the limit must act before the
    // keys are judged.
    for (int i = 0; i < 1370000; ++i) keys += "<K" + std::to_string(i) + "/>";
    keys += "</Settings>";
    const std::pair<std::string, std::string> cases[] = {
        {comments(29998), "(no error)"},
        {comments(29999), unreadable},
        {"<?xml version=\"1.0\"?>" + comments(29998), unreadable},
        {keys, unreadable},
    };
    for (const auto& [document, message] : cases) {
        writeFile(dir / "settings.xml", document);
        EXPECT_EQ(norv::test::errorWithinLimit([&] { readSettings(dir / "settings.xml"); }), message)
            << document.size();
    }
}

TEST_F(DeviceSettingsTest, BaseRecordSuppliesThreeSwitches) {
    // A base record fills in grounding, clearances and the cadastral check when the file leaves
    // them out.
    DeviceSettings base;
    base.groundingEnabled = base.clearancesEnabled = base.checkGpsCadastral = true;
    base.edmEnabled = true;  // not taken from the base
    const DeviceSettings without = readSettings(settingsWith("<Mode>Tablet</Mode>"), &base);
    EXPECT_TRUE(without.groundingEnabled && without.clearancesEnabled && without.checkGpsCadastral);
    EXPECT_FALSE(without.edmEnabled);
    // A key that is present wins over the base, even when it says false; the other switches still
    // come from the base.
    const DeviceSettings with = readSettings(settingsWith("<GroundingEnabled>false</GroundingEnabled>"), &base);
    EXPECT_FALSE(with.groundingEnabled);
    EXPECT_TRUE(with.clearancesEnabled);
}

TEST_F(DeviceSettingsTest, FailedSaveKeepsTheOldFile) {
    const fs::path path = dir / "settings.xml";
    DeviceSettings settings;
    settings.inspector = "Old";
    settings.save(path);
    const std::string old = readFile(path);

    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(DeviceSettings&);
        const char* message;
    };
    // Saving is stricter than reading about the mode: the reader turns Desktop into Tablet, but a
    // record that still holds Desktop is refused. These sentences also differ from the reader's,
    // which tells the two checks apart.
    const Case cases[] = {
        {"tab", [](DeviceSettings& s) { s.inspector = "A\tB"; }, "Settings text cannot contain control characters."},
        {"mode", [](DeviceSettings& s) { s.mode = "Desktop"; }, "Select Handheld or Tablet mode."},
        {"layout", [](DeviceSettings& s) { s.reportLayout = "Other"; }, "Select Legacy or WRZN report layout."},
        {"port", [](DeviceSettings& s) { s.gpsComPort = "ttyS0"; }, "Select valid serial GPS port and baud settings."},
        {"baud", [](DeviceSettings& s) { s.gpsBaudRate = 300; }, "Select valid serial GPS port and baud settings."},
        {"zone", [](DeviceSettings& s) { s.timeZone = "UTC"; }, "Select a supported US time zone."},
    };
    for (const auto& c : cases) {
        // Each case changes its own copy, so only one member is wrong at a time and the record
        // used further down stays valid.
        DeviceSettings changed = settings;
        c.change(changed);
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { changed.save(path); }), c.message) << c.name;
        EXPECT_EQ(readFile(path), old) << c.name;
    }
    // The temporary cannot be written: writes beyond a few bytes fail as on
    // a full disk (EFBIG, SIGXFSZ ignored).
    settings.inspector = "New";
    const std::string refusal = [&] {
        // The limit of 16 bytes lasts only for this lambda. It has to be lifted before the checks
        // below, since a failure report may itself go to a file.
        const norv::test::FileSizeLimit full(16);
        return refusalOf<std::runtime_error>([&] { settings.save(path); });
    }();
    EXPECT_EQ(refusal, "Cannot write settings.xml.");
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"settings.xml"}) << "no temporary is left";
}

// Two programs saving the same file at once: every save succeeds and the
// file is always one whole save.
TEST_F(DeviceSettingsTest, InterleavedSavesLeaveAWholeFile) {
    const fs::path path = dir / "settings.xml";
    // The file must exist before the writers start, because reading a missing file creates one
    // with defaults. This first save has an empty inspector, which is why the final check accepts
    // an empty name.
    DeviceSettings().save(path);
    std::vector<pid_t> writers;
    for (const char* inspector : {"Ann Field", "Bo Grant"}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child must never return into the test framework, or the remaining tests would run
        // twice. It leaves through _exit, which skips destructors, so the temporary folder stays
        // for the parent. An exception becomes exit status 1 for the parent to find.
        if (child == 0) {
            DeviceSettings settings;
            settings.inspector = inspector;
            try {
                for (int i = 0; i < 150; ++i) settings.save(path);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        writers.push_back(child);
    }
    std::set<std::string> seen;
    std::size_t running = writers.size();
    // Reads go on for as long as a writer is alive, so they overlap with the 300 saves.
    while (running > 0) {
        // A reader meets the old file or a new one, never a part.
        try {
            seen.insert(readSettings(path).inspector);
        } catch (const std::exception& error) {
            // A failed read is kept as a text that matches none of the accepted names, so the loop
            // at the end reports it.
            seen.insert(std::string("unreadable: ") + error.what());
        }
        for (pid_t& writer : writers) {
            int status = 0;
            // With WNOHANG the call returns 0 while the child still runs. A finished writer is
            // marked -1 and must be skipped, because waitpid takes -1 to mean any child.
            if (writer < 0 || ::waitpid(writer, &status, WNOHANG) != writer) continue;
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
            writer = -1;
            --running;
        }
    }
    // Both writers have ended, so this reads the final state even if the loop saw only earlier
    // ones.
    seen.insert(readSettings(path).inspector);
    for (const auto& inspector : seen)
        EXPECT_TRUE(inspector.empty() || inspector == "Ann Field" || inspector == "Bo Grant") << inspector;
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"settings.xml"});
}

}  // namespace

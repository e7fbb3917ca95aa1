/*
 * Drives the export and sync forms of the editor from the window down to the archive on disk and
 * the HTTPS request. Folder and file questions go to a fake chooser, whose answer has to be queued
 * before the click that asks. Connection tests run through the curl transport against a local peer
 * that records its requests. Both forms work on the one draft of the editor, so the tests check
 * what became of it as well as the message shown.
 */
#include "ConfigEditor/ConfigurationPackage.h"
#include "ConfigEditor/ui/Editor.h"
#include "ConfigEditor/ui/EditorWindow.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Files.h"
#include "ConfigTestSupport.h"
#include "Configuration/Folders.h"
#include "EditorDriver.h"
#include "FakeFileChooser.h"
#include "Platform/CurlHttpsTransport.h"
#include "SyncPeer.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <functional>

namespace {

using pole::config::bytesOf;

namespace fs = std::filesystem;
using namespace norv::test::editor;
using norv::test::readFile;
using norv::test::SyncPeer;
using norv::test::textOf;
using norv::test::writeFile;
using pole::config::Bytes;
using pole::config::FileSet;

// Gives each test an editor of its own, with a transport that can reach the test peer, and an
// empty folder for packages.
class FormsTest : public ::testing::Test, protected EditorFixture {
protected:
    // The transport is given the peer's trust data; with the system's certificates alone the
    // connections meant to succeed would be refused.
    FormsTest()
        : EditorFixture(std::make_shared<pole::platform::CurlHttpsTransport>(SyncPeer::trust())) {}

    // Exports, loads and connection tests finish after the click has returned, so their result is
    // waited for.
    bool waitForStatus(const QString& text) const {
        return QTest::qWaitFor([&] { return status() == text; }, waitMs);
    }
    // Dismisses the message of that title after checking its text.
    void expectMessage(const QString& title, const std::string& text) {
        ContentDialog* message = waitForDialog(title);
        // ASSERT leaves this helper and not the calling test, which goes on with its next line.
        ASSERT_NE(message, nullptr) << title.toStdString();
        EXPECT_EQ(messageOf(message).toStdString(), text);
        click(message, QStringLiteral("Dismiss"));
        waitForNoDialog();
    }
    std::string log() const { return readFile(data() / "logs" / "NORVconfig-startup.log"); }

    // Shared by the cases of one test, so a package left by one case would be found by the next.
    norv::test::TempDir out;
};

// Export asks for a folder and before replacing; loading asks before
// discarding and leaves the loaded set as an unsaved draft.
TEST_F(FormsTest, ExportsAndLoadsThroughTheExportScreen) {
    click(window(), QStringLiteral("Export Configuration"));
    auto* includeSync = named<QCheckBox>(window(), QStringLiteral("Include sync server and API key"));
    ASSERT_NE(includeSync, nullptr);
    // Nothing has been stored in sync.ini here, so there is nothing to include; the box is used
    // further down, once a case has set that file.
    EXPECT_FALSE(includeSync->isEnabled());

    chooser->answers.push_back(out.path());
    click(window(), QStringLiteral("EXPORT NORV.cfg"));
    const fs::path package = out.path() / "NORV.cfg";
    EXPECT_TRUE(waitForStatus(QString::fromStdString("Exported " + package.string())));
    EXPECT_EQ(chooser->requests.back().title, QStringLiteral("Choose the folder for NORV.cfg"));
    // Kept to compare with the second export: an unchanged draft must give the same bytes again.
    const std::string exported = readFile(package);

    // Another folder's earlier package: Cancel keeps it, Replace replaces it.
    norv::test::TempDir other;
    writeFile(other / "NORV.cfg", "earlier");
    // One answer serves one attempt. The cancelled export uses this one up, so the retry queues
    // the folder again.
    chooser->answers.push_back(other.path());
    click(window(), QStringLiteral("EXPORT NORV.cfg"));
    ContentDialog* replace = waitForDialog(QStringLiteral("Replace NORV.cfg?"));
    ASSERT_NE(replace, nullptr);
    EXPECT_EQ(messageOf(replace), QStringLiteral("A configuration already exists in that folder."));
    click(replace, QStringLiteral("Cancel"));
    waitForNoDialog();
    EXPECT_EQ(readFile(other / "NORV.cfg"), "earlier");
    chooser->answers.push_back(other.path());
    click(window(), QStringLiteral("EXPORT NORV.cfg"));
    click(waitForDialog(QStringLiteral("Replace NORV.cfg?")), QStringLiteral("Replace"));
    EXPECT_TRUE(waitForStatus(QString::fromStdString("Exported " + (other / "NORV.cfg").string())));
    EXPECT_EQ(readFile(other / "NORV.cfg"), exported);
    // Exporting neither changes the draft nor counts as an edit.
    EXPECT_FALSE(editor->draft().isDirty());

    // A dirty draft asks first; the loaded set is the draft, unsaved.
    FileSet loaded = editor->draft().files();
    editor->draft().removeFile("extension-fields.tsv");
    click(window(), QStringLiteral("Open an existing NORV.cfg"));
    // No answer is queued for this attempt, because the question comes before the chooser and
    // Cancel ends it there.
    click(waitForDialog(QStringLiteral("Discard unsaved changes?")), QStringLiteral("Cancel"));
    waitForNoDialog();
    EXPECT_TRUE(chooser->answers.empty());
    chooser->answers.push_back(package);
    click(window(), QStringLiteral("Open an existing NORV.cfg"));
    click(waitForDialog(QStringLiteral("Discard unsaved changes?")), QStringLiteral("Discard"));
    EXPECT_TRUE(waitForStatus(
        QStringLiteral("Loaded configuration as a draft. Save to NORV to apply it locally, or export it.")));
    EXPECT_EQ(chooser->requests.back().title, QStringLiteral("Install NORV.cfg"));
    // The removed file is back, so the set came from the package and not from the draft as it was.
    EXPECT_EQ(editor->draft().files(), loaded);
    // Loading marks the draft as unsaved even though its content equals the set it started from.
    EXPECT_TRUE(editor->draft().isDirty());
    EXPECT_NE(named<QPushButton>(window(), QStringLiteral("EXPORT NORV.cfg")), nullptr);
}

// Every refusal of an export reaches "Export failed" with its reason.
TEST_F(FormsTest, ShowsEachExportRefusal) {
    struct Case {
        const char* what;
        // Applied to a freshly loaded draft.
        std::function<void(pole::config::Draft&)> change;
        bool includeSync;
        std::string refusal;
    };
    // Valid, but larger than an entry may be (comments of 1 MB each).
    std::string hugeCustomers = "<?xml version=\"1.0\"?>\n<Customers version=\"1\">\n";
    // Comments keep the XML valid while they add size: 13 x 1,000,008 bytes, about 13 MB, so the
    // list passes validation and fails on the limit alone.
    for (int i = 0; i < 13; ++i) hugeCustomers += "<!--" + std::string(1000000, 'x') + "-->\n";
    hugeCustomers += "  <Customer name=\"A\" addressLine1=\"1 Main\" addressLine2=\"\" city=\"Town\" state=\"NE\" "
                     "zipCode=\"68000\"/>\n</Customers>\n";
    // The incomplete sync.ini matters just when the sync data is to be included, so that case
    // ticks the box.
    const Case cases[] = {
        {"an invalid list", [](pole::config::Draft& d) { d.setFile("Weather.xml", bytesOf("<Weather version=\"1\"/>")); },
         false, "At least one weather choice is required."},
        {"an incomplete sync.ini",
         [](pole::config::Draft& d) { d.setFile("sync.ini", bytesOf("Endpoint=h\nApiKey=\n")); }, true,
         "Invalid or missing NORV Server configuration. The API key must be 64 hexadecimal characters "
         "(0-9, A-F); this one is empty."},
        {"a file over the entry limit", [&](pole::config::Draft& d) { d.setFile("Customers.xml", bytesOf(hugeCustomers)); },
         false, "Configuration exceeds the archive limit."},
    };
    click(window(), QStringLiteral("Weather"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the change of the case before, so a refusal has one possible cause.
        editor->draft().load();
        c.change(editor->draft());
        // Opened after the change, so that the form shows the draft with its sync.ini and the box
        // can be ticked.
        click(window(), QStringLiteral("Export Configuration"));
        if (c.includeSync) named<QCheckBox>(window(), QStringLiteral("Include sync server and API key"))->click();
        chooser->answers.push_back(out.path());
        click(window(), QStringLiteral("EXPORT NORV.cfg"));
        expectMessage(QStringLiteral("Export failed"), c.refusal);
        // A refused export leaves no partial package. A leftover would also bring up the question
        // about replacing in the next case.
        EXPECT_FALSE(fs::exists(out / "NORV.cfg"));
    }
}

// Every refusal of the reader reaches "Cannot open configuration"; the
// draft stays as it was.
TEST_F(FormsTest, ShowsEachRefusalOfALoadedPackage) {
    FileSet valid = editor->draft().files();
    // The package also carries settings.xml, which is taken from the data folder here.
    valid["settings.xml"] = bytesOf(readFile(data() / "settings.xml"));
    // Works on a copy. The manifest is computed before it is added, so it does not list itself.
    const auto withManifest = [](FileSet set) {
        const std::string manifest = pole::config::configurationManifest(set);
        set["manifest.xml"] = bytesOf(manifest);
        return set;
    };
    const std::string good = pole::config::writeConfigurationArchive(withManifest(valid));
    const auto archiveOf = [](const FileSet& set) { return pole::config::writeConfigurationArchive(set); };
    // The change comes after the manifest was made, so manifest and files can disagree, which "a
    // file its manifest does not name" relies on.
    const auto changed = [&](std::function<void(FileSet&)> change) {
        FileSet set = withManifest(valid);
        change(set);
        return archiveOf(set);
    };
    // A ZIP local header has 30 fixed bytes followed by the file name. The first entry is
    // AccessExportFields.xml with 22 characters, so its data starts at offset 52.
    const std::size_t firstData = 30 + std::string("AccessExportFields.xml").size();
    struct Case {
        const char* what;
        std::string bytes;
        std::string refusal;
    };
    const Case cases[] = {
        {"not an archive", "plain text that is long enough to hold an end record", "Select a NORV-generated configuration archive."},
        {"a cut-off archive", good.substr(0, good.size() - 7), "Select a NORV-generated configuration archive."},
        {"a changed byte", [&] { std::string b = good; b[firstData] ^= 1; return b; }(), "Configuration checksum failed."},
        {"a local header unlike the directory", [&] { std::string b = good; b[6] = 8; return b; }(),
         "ZIP directory does not match file entries."},
        {"no manifest", [&] { FileSet s = valid; s["sync-disabled.txt"] = bytesOf("1\n"); return archiveOf(s); }(),
         "Configuration manifest is missing."},
        {"a foreign file", changed([](FileSet& s) { s["notes.txt"] = bytesOf("x"); }),
         "Unexpected or duplicate configuration filename."},
        {"a manifest of another version",
         changed([](FileSet& s) {
             std::string m = textOf(s["manifest.xml"]);
             // The text replaced is 11 characters long. The closing quote keeps the search from
             // stopping at version="1.0" of an XML declaration.
             m.replace(m.find("version=\"1\""), 11, "version=\"2\"");
             s["manifest.xml"] = bytesOf(m);
         }),
         "Unsupported configuration manifest."},
        {"a file its manifest does not name",
         changed([](FileSet& s) { s["Weather.xml"].push_back('\n'); }), "Configuration manifest verification failed."},
        {"a set that fails validation",
         [&] {
             // Here the manifest is made after the change and matches it, so the set gets as far
             // as validation.
             FileSet s = valid;
             s["Weather.xml"] = bytesOf("<Weather version=\"1\"/>");
             return archiveOf(withManifest(s));
         }(),
         "At least one weather choice is required."},
    };
    const FileSet before = editor->draft().files();
    click(window(), QStringLiteral("Export Configuration"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Overwrites the package of the case before at the same path.
        writeFile(out / "NORV.cfg", c.bytes);
        chooser->answers.push_back(out / "NORV.cfg");
        click(window(), QStringLiteral("Open an existing NORV.cfg"));
        expectMessage(QStringLiteral("Cannot open configuration"), c.refusal);
        // A refusal must come before any file is taken over, so the draft equals the earlier one
        // and stays clean.
        EXPECT_EQ(editor->draft().files(), before);
        EXPECT_FALSE(editor->draft().isDirty());
    }
}

// On a handheld-sized window both forms keep every control named, at least
// 48 px high and whole.
TEST_F(FormsTest, FormsFitANarrowWindow) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    window()->resize(366, 795);
    QCoreApplication::processEvents();
    for (const char* section : {"Sync Server", "Export Configuration"}) {
        SCOPED_TRACE(section);
        click(window(), QString::fromLatin1(section));
        expectNamedTargets(window());
        for (QPushButton* button : window()->findChildren<QPushButton*>()) {
            // Buttons of other sections may exist unseen, and their geometry says nothing about
            // this form.
            if (!button->isVisible()) continue;
            // The button's place in window coordinates; its own geometry is relative to its
            // parent.
            const QRect shown(button->mapTo(window(), QPoint(0, 0)), button->size());
            EXPECT_LE(shown.right(), window()->width()) << button->accessibleName().toStdString();
        }
    }
    // A form with a larger least width would have widened the window and let the checks above
    // pass.
    EXPECT_EQ(window()->width(), 366) << "the forms need a wider window";
}

// The form writes what is typed into the draft at once, unchecked.
TEST_F(FormsTest, SyncFormEditsTheDraft) {
    click(window(), QStringLiteral("Sync Server"));
    auto* endpoint = named<QLineEdit>(window(), QStringLiteral("HTTPS server endpoint"));
    auto* key = named<QLineEdit>(window(), QStringLiteral("API key"));
    ASSERT_NE(endpoint, nullptr);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(endpoint->text().isEmpty());
    EXPECT_TRUE(key->text().isEmpty());
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);
    EXPECT_EQ(endpoint->maxLength(), 2048);
    EXPECT_EQ(key->maxLength(), 64);

    QTest::keyClicks(endpoint, QStringLiteral("h"));
    EXPECT_TRUE(editor->draft().isDirty());
    // One letter is enough to write the file, with both lines present even while the key is empty.
    EXPECT_EQ(textOf(editor->draft().files().at("sync.ini")), "Endpoint=h\nApiKey=\n");
    QTest::keyClicks(key, QStringLiteral("ab"));
    EXPECT_EQ(textOf(editor->draft().files().at("sync.ini")), "Endpoint=h\nApiKey=ab\n");

    named<QCheckBox>(window(), QStringLiteral("Disable Sync and Authorization checks."))->click();
    // The switch is kept in a file of its own, apart from the server data.
    EXPECT_EQ(textOf(editor->draft().files().at("sync-disabled.txt")), "1\n");
    click(window(), QStringLiteral("Remove sync configuration from this draft"));
    EXPECT_FALSE(editor->draft().files().contains("sync.ini"));
    // Removing the server data leaves the switch as it was.
    EXPECT_TRUE(editor->draft().files().contains("sync-disabled.txt"));
    // The fields are looked up afresh, as the pointers from above may not belong to the form shown
    // now.
    EXPECT_TRUE(named<QLineEdit>(window(), QStringLiteral("API key"))->text().isEmpty());
    EXPECT_TRUE(named<QCheckBox>(window(), QStringLiteral("Disable Sync and Authorization checks."))->isChecked());
    named<QCheckBox>(window(), QStringLiteral("Disable Sync and Authorization checks."))->click();
    // Off is stored as the absence of the file and not as another value in it.
    EXPECT_FALSE(editor->draft().files().contains("sync-disabled.txt"));

    // A stored sync.ini fills the form; its copy does not stay behind.
    editor->draft().setFile("sync.ini", bytesOf("Endpoint=https://sync.example/n\r\nApiKey=" + std::string(64, 'c') + "\r\n"));
    click(window(), QStringLiteral("Sync Server"));
    EXPECT_EQ(named<QLineEdit>(window(), QStringLiteral("HTTPS server endpoint"))->text(),
              QStringLiteral("https://sync.example/n"));
    EXPECT_EQ(named<QLineEdit>(window(), QStringLiteral("API key"))->text(), QString(64, QLatin1Char('c')));
    EXPECT_FALSE(fs::exists(scratchFolder() / "sync.ini"));
}

// The test against the sync test peer over TLS: each outcome with its
// sentence, the editor busy meanwhile, the key never in a message or the
// log, no test file left and the draft untouched.
TEST_F(FormsTest, ConnectionTestReportsEachOutcome) {
    // Keeps curl from sending the loopback connections through a proxy set in the environment.
    norv::test::ScopedEnv noProxy{"no_proxy", "127.0.0.1,localhost"};
    SyncPeer good;
    SyncPeer otherHost("other-host");
    const std::string rightKey = SyncPeer::apiKey;
    // Has the right form, 64 hexadecimal digits, so it passes the local check and is refused by
    // the peer.
    const std::string wrongKey(64, 'e');
    const auto endpointOf = [](const SyncPeer& peer) {
        return "https://127.0.0.1:" + std::to_string(peer.port()) + "/norv/sync";
    };
    struct Case {
        const char* what;
        std::string endpoint;
        std::string key;
        // How the peer answers; an empty object leaves it at its normal behaviour.
        nlohmann::json mode;
        std::string failure;  // empty: success
    };
    // The failures come from different stages: a short key and a query are refused before sending,
    // port 1 and the foreign certificate fail in curl with its codes 7 and 60, and the wrong key
    // and the missing nonce come with the peer's answer.
    const Case cases[] = {
        {"success", endpointOf(good), rightKey, nlohmann::json::object(), ""},
        {"a wrong key", endpointOf(good), wrongKey, nlohmann::json::object(), "Unknown device key."},
        {"no nonce", endpointOf(good), rightKey, {{"status", 200}, {"fields", {{"other", "x"}}}},
         "Missing sync field: nonce"},
        {"unreachable", "https://127.0.0.1:1/norv/sync", rightKey, nlohmann::json::object(), "Sync HTTPS send failed: 7 (the server could not be reached)"},
        {"a certificate for another host", endpointOf(otherHost), rightKey, nlohmann::json::object(),
         "Sync HTTPS send failed: 60 (the server's certificate is not trusted)"},
        {"a short key", endpointOf(good), rightKey.substr(1), nlohmann::json::object(),
         "Invalid or missing NORV Server configuration. The API key must be 64 hexadecimal characters "
         "(0-9, A-F); this one has 63 characters."},
        {"a query", endpointOf(good) + "?x=1", rightKey, nlohmann::json::object(),
         "Sync requires a plain HTTPS endpoint without credentials or query parameters."},
    };
    click(window(), QStringLiteral("Sync Server"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew for each case, so the answer without a nonce does not carry over into later
        // ones.
        good.setMode(c.mode);
        auto* endpoint = named<QLineEdit>(window(), QStringLiteral("HTTPS server endpoint"));
        auto* key = named<QLineEdit>(window(), QStringLiteral("API key"));
        endpoint->setText(QString::fromStdString(c.endpoint));
        key->setText(QString::fromStdString(c.key));
        // Copied after the fields were filled, since filling them edits the draft; from here on it
        // must not change.
        const FileSet draft = editor->draft().files();
        const std::size_t requests = good.requests().size();

        click(window(), QStringLiteral("Test connection"));
        if (c.failure.empty()) {
            EXPECT_TRUE(waitForStatus(QStringLiteral("Connection succeeded. No inspection records were transferred.")));
            EXPECT_EQ(openDialog(), nullptr);
        } else {
            ContentDialog* message = waitForDialog(QStringLiteral("Connection failed"));
            ASSERT_NE(message, nullptr);
            EXPECT_EQ(messageOf(message).toStdString(), c.failure);
            // The key typed, right or wrong, must not be quoted in the message.
            EXPECT_EQ(messageOf(message).indexOf(QString::fromStdString(c.key)), -1);
            EXPECT_EQ(status(), QStringLiteral("Connection failed."));
            click(message, QStringLiteral("Dismiss"));
            waitForNoDialog();
        }
        EXPECT_FALSE(presenterBusy());
        // The test works through a temporary file with the key in it, which must be gone after a
        // failure too.
        EXPECT_FALSE(fs::exists(scratchFolder() / "sync-test.ini"));
        EXPECT_EQ(editor->draft().files(), draft);
        if (c.what == std::string("a short key") || c.what == std::string("a query")) {
            EXPECT_EQ(good.requests().size(), requests);  // refused before any request
        }
        EXPECT_EQ(log().find(c.key), std::string::npos);
    }
    // The TLS handshake fails over the certificate, so no request with the key reaches that peer.
    EXPECT_TRUE(otherHost.requests().empty());
}

// While the server has not answered, the editor is busy: its buttons do
// nothing and the status line says what runs.
TEST_F(FormsTest, ConnectionTestKeepsTheEditorBusyUntilTheAnswer) {
    norv::test::ScopedEnv noProxy{"no_proxy", "127.0.0.1,localhost"};
    SyncPeer peer;
    peer.setMode({{"delay", 2}});
    click(window(), QStringLiteral("Sync Server"));
    named<QLineEdit>(window(), QStringLiteral("HTTPS server endpoint"))
        ->setText(QString::fromStdString("https://127.0.0.1:" + std::to_string(peer.port()) + "/norv/sync"));
    named<QLineEdit>(window(), QStringLiteral("API key"))->setText(QString::fromLatin1(SyncPeer::apiKey));
    click(window(), QStringLiteral("Test connection"));
    // The peer holds its answer for two seconds once it has the request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !peer.requests().empty(); }, waitMs));
    EXPECT_TRUE(presenterBusy());
    EXPECT_EQ(status(), QStringLiteral("Testing sync connection\u2026"));
    click(window(), QStringLiteral("Export Configuration"));
    // The click was ignored, so the export form has not replaced the sync form.
    EXPECT_EQ(named<QPushButton>(window(), QStringLiteral("EXPORT NORV.cfg")), nullptr);
    // close() returns false when the window refuses; closing now would take the editor away under
    // the running test.
    EXPECT_FALSE(window()->close());

    EXPECT_TRUE(waitForStatus(QStringLiteral("Connection succeeded. No inspection records were transferred.")));
    EXPECT_FALSE(presenterBusy());
    // The connection test asks for a challenge and stops there, in one request without fields,
    // which is why no inspection records are transferred.
    ASSERT_EQ(peer.requests().size(), 1u);
    EXPECT_EQ(peer.requests()[0]["op"], "challenge");
    EXPECT_EQ(peer.requests()[0]["path"], "/norv/sync");
    EXPECT_TRUE(peer.requests()[0]["fields"].empty());
    EXPECT_TRUE(peer.requests()[0]["violations"].empty()) << peer.requests()[0].dump();
    // The same click that was ignored before now works.
    click(window(), QStringLiteral("Export Configuration"));
    EXPECT_NE(named<QPushButton>(window(), QStringLiteral("EXPORT NORV.cfg")), nullptr);
}

}  // namespace

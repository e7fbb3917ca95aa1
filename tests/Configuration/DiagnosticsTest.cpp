/*
 * Checks the diagnostic logger at two levels: Logger objects built on a temporary folder, and the
 * process-wide log behind configureLogFolder, log and logFailure. Tests write lines, then read the
 * files back through linesOf or readFile and judge redaction, line format, size limits and
 * rotation. Two tests fork, because sharing one log and waiting on a named lock show up only
 * between real processes. The process-wide log is shared state, so a test that redirects it calls
 * restoreDefaultLog before its checks on the result. Tags come from uniqueTag and become part of
 * the file name, so the expected path is built from the same tag.
 */
#include "Configuration/Diagnostics.h"

#include "Platform/NamedMutex.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <regex>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using pole::diagnostics::Logger;
using pole::diagnostics::sanitizeLogText;
using norv::test::readFile;
using norv::test::TempDir;

// A tag no other test process uses, so their named mutexes never meet.
std::string uniqueTag() {
    // The process id separates processes and the counter separates calls within one: process 4321
    // gets T4321_0, then T4321_1. Letters, digits and underscores also let the tag go into a
    // regular expression unescaped.
    static std::atomic<int> counter{0};
    return "T" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

// The process-wide log as a process starts with it.
void restoreDefaultLog() { pole::diagnostics::configureLogFolder(pole::diagnostics::localAppDataFolder(), "NORV"); }

// Splits at CR LF only, so a lone LF stays inside its line and makes a format check fail. Text
// that ends in CR LF gives no empty last line.
std::vector<std::string> linesOf(const fs::path& file) {
    const std::string text = readFile(file);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            // The marker makes an unterminated tail differ from a whole line, so a record cut
            // short cannot pass as complete.
            lines.push_back(text.substr(start) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

TEST(SanitizeLogText, RedactsEscapesAndCuts) {
    struct Case {
        std::string input;
        std::string expected;
    };
    // A redacted value ends at a semicolon, a quote or a line break, and that character is kept.
    // Blanks do not end an Authorization value: "Bearer abc.def" goes as a whole. Key names match
    // in either case, and an empty value still gets the marker. CR and LF become visible escapes,
    // while a tab or other control character becomes a blank.
    const Case cases[] = {
        {"ApiKey=abc123;next=1", "ApiKey=[redacted];next=1"},
        {"APIKEY=x\"tail", "APIKEY=[redacted]\"tail"},
        {"login password=", "login password=[redacted]"},
        {"Authorization: Bearer abc.def", "Authorization:[redacted]"},
        {"token=a;token=b", "token=[redacted];token=[redacted]"},
        {"X-Norv-Key: 0123abcd\r\nX-Norv-Session: s1", "X-Norv-Key:[redacted]\\r\\nX-Norv-Session:[redacted]"},
        {"user=bob pin=1234'", "user=bob pin=[redacted]'"},
        {"a\nb", "a\\nb"},
        {"a\rb", "a\\rb"},
        {"tab\there\x01", "tab here "},
        {"plain text", "plain text"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(sanitizeLogText(c.input), c.expected) << c.input;

    // The marker comes on top of the 4096 characters kept, so 5000 characters give 4096 plus "
    // [truncated]". Exactly 4096 pass unchanged, which pins the limit as inclusive.
    const std::string long5000(5000, 'x');
    EXPECT_EQ(sanitizeLogText(long5000), std::string(4096, 'x') + " [truncated]");
    EXPECT_EQ(sanitizeLogText(std::string(4096, 'y')), std::string(4096, 'y'));
}

TEST(Logger, WritesOnePrefixedLinePerCall) {
    TempDir dir;
    const std::string tag = uniqueTag();
    Logger logger(dir / "logs", tag, 262144, 3);
    ASSERT_TRUE(writeDiagnosticLine(logger, "Application entry"));
    // The line break and the key sit in one call, so the test shows that escaping keeps the record
    // on one line and that redaction also works after the break.
    ASSERT_TRUE(writeDiagnosticLine(logger, "two\nlines apikey=secret"));

    const fs::path file = dir / "logs" / (tag + "-startup.log");
    std::vector<fs::path> written;  // the log file is the only thing in the folder
    for (const auto& entry : fs::directory_iterator(dir / "logs")) written.push_back(entry.path());
    EXPECT_EQ(written, std::vector<fs::path>{file});
    // Equality after masking means mode 0700 exactly: the owner has full access, and group and
    // others have none.
    EXPECT_EQ(fs::status(dir / "logs").permissions() & fs::perms::all, fs::perms::owner_all);
    const auto lines = linesOf(file);
    ASSERT_EQ(lines.size(), 2u);
    // The prefix is a UTC time with milliseconds, then the tag, a four-part version, the process
    // id and the thread id in brackets. Group 1 captures the message alone.
    const std::regex prefix(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z \[)" + tag +
                            R"( \d+\.\d+\.\d+\.\d+ pid=\d+ tid=\d+\] (.*))");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[0], match, prefix)) << lines[0];
    EXPECT_EQ(match[1], "Application entry");
    ASSERT_TRUE(std::regex_match(lines[1], match, prefix)) << lines[1];
    EXPECT_EQ(match[1], "two\\nlines apikey=[redacted]");
    // Searches the raw file, so a leak outside the captured message would be found too.
    EXPECT_EQ(readFile(file).find("secret"), std::string::npos);
}

// The log's name shows the tag in force and where it shows the folder.
TEST(Logger, ClampsLimitsAndIgnoresUnfitTags) {
    TempDir dir;
    const std::string tag = uniqueTag();
    // A limit of 10 bytes would cut the line to 8.
    Logger small(dir / "small", tag, 10, 3);
    ASSERT_TRUE(writeDiagnosticLine(small, std::string(3000, 'z')));
    // The size shows the limit that took effect: the requested 10 was raised to 1024, and the
    // 3000-character line was cut to fill it exactly.
    EXPECT_EQ(fs::file_size(dir / "small" / (tag + "-startup.log")), 1024u);

    // Two lines fit in a file: forty fill twenty, of which the log and eight
    // copies stay.
    Logger many(dir / "many", tag, 1024, 30);
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(writeDiagnosticLine(many, std::string(400, 'r')));
    const std::string log = (dir / "many" / (tag + "-startup.log")).string();
    EXPECT_TRUE(fs::exists(log + ".8"));
    EXPECT_FALSE(fs::exists(log + ".9"));

    Logger logger(dir / "first", tag, 262144, 3);
    // In order: a blank, punctuation, one character over the length limit of 64, no text, and a
    // non-ASCII letter.
    const std::string unfit[] = {"has blank", "bang!", std::string(65, 'a'), "", "ütf"};
    for (std::size_t i = 0; i < std::size(unfit); ++i) {
        SCOPED_TRACE(unfit[i]);
        const fs::path folder = dir / ("unfit" + std::to_string(i));
        // The folder and the tag are judged apart: the new folder is taken while the unfit tag
        // leaves the previous one in force. The file is therefore expected in the new folder under
        // the old tag.
        logger.configure(folder, unfit[i]);
        ASSERT_TRUE(writeDiagnosticLine(logger, "line"));
        EXPECT_TRUE(fs::exists(folder / (tag + "-startup.log")));
    }
    // The first tag is padded to exactly 64 characters, the longest accepted; the second adds a
    // hyphen. This loop replaces the logger's tag, so it has to follow the loop above, which
    // relies on the original one.
    for (const std::string& fit : {tag + std::string(64 - tag.size(), 'a'), tag + "config-2_x"}) {
        SCOPED_TRACE(fit);
        logger.configure(dir / "fit", fit);
        ASSERT_TRUE(writeDiagnosticLine(logger, "line"));
        EXPECT_TRUE(fs::exists(dir / "fit" / (fit + "-startup.log")));
    }
}

TEST(Logger, EmptyFolderWritesNothing) {
    // Without a folder the write reports false instead of throwing.
    Logger logger({}, uniqueTag(), 262144, 3);
    EXPECT_FALSE(writeDiagnosticLine(logger, "nothing"));
}

TEST(Logger, RotatesBeforeALineThatWouldPassTheLimit) {
    TempDir dir;
    const std::string tag = uniqueTag();
    Logger logger(dir.path(), tag, 1024, 3);
    const fs::path log = dir / (tag + "-startup.log");
    auto generation = [&](int n) { return fs::path(log.string() + "." + std::to_string(n)); };

    // Each line is about 300 bytes, so three fit in a file and the fourth rotates.
    const std::string body(230, 'b');
    for (int i = 0; i < 15; ++i) ASSERT_TRUE(writeDiagnosticLine(logger, "L" + std::to_string(i) + body));

    for (const auto& file : {log, generation(1), generation(2), generation(3)}) {
        ASSERT_TRUE(fs::exists(file)) << file;
        EXPECT_LE(fs::file_size(file), 1024u) << file;
    }
    EXPECT_FALSE(fs::exists(generation(4)));
    // Skips the three characters "] L" that end the prefix and start the message. stoi then stops
    // at the first 'b' of the body, so "L12bbb" gives 12.
    auto firstLineNumber = [&](const fs::path& file) {
        const std::string line = linesOf(file).front();
        const std::size_t at = line.find("] L");
        return std::stoi(line.substr(at + 3));
    };
    // Newest lines in the log, then .1, .2, .3 going back in time.
    EXPECT_EQ(firstLineNumber(log), 12);
    EXPECT_EQ(firstLineNumber(generation(1)), 9);
    EXPECT_EQ(firstLineNumber(generation(2)), 6);
    EXPECT_EQ(firstLineNumber(generation(3)), 3);
}

TEST(Logger, WithoutRotatedCopiesTheLogStartsOver) {
    TempDir dir;
    const std::string tag = uniqueTag();
    // With zero copies there is nowhere to rotate to, so a full log is begun again. Two
    // 400-character lines fit in 1024 bytes, so five lines force this twice.
    Logger logger(dir.path(), tag, 1024, 0);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(writeDiagnosticLine(logger, std::string(400, 'a')));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    EXPECT_LE(fs::file_size(dir / (tag + "-startup.log")), 1024u);
}

TEST(Logger, CutsALineLongerThanTheLimit) {
    TempDir dir;
    const std::string tag = uniqueTag();
    Logger logger(dir.path(), tag, 1024, 3);
    ASSERT_TRUE(writeDiagnosticLine(logger, std::string(3000, 'z')));
    const std::string text = readFile(dir / (tag + "-startup.log"));
    // The limit counts the prefix and the line ending as well as the message. The cut is made in
    // the message, so CR LF still fills the last two bytes, 1022 and 1023.
    EXPECT_EQ(text.size(), 1024u);
    EXPECT_EQ(text.substr(1022), "\r\n");
    EXPECT_EQ(text.find('\n'), 1023u);
}

TEST(Logger, TwoProcessesShareOneLogWithoutTornLines) {
    TempDir dir;
    const std::string tag = uniqueTag();
    constexpr int linesPerProcess = 2000;
    constexpr std::uint64_t limit = 16384;
    // On a loaded machine a writer may wait past 500 ms and drop a line (it
    // goes to standard error then); what reaches the files must be whole.
    // Both write most lines at once, then meet, so that the last few lines of
    // each land in the kept files whichever process the scheduler favoured.
    constexpr int tail = 40;
    // Both pipes must exist before the fork so that the two processes inherit them: one carries
    // the child's signal to the parent, the other the reverse.
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    auto writeAll = [&](const char* who, int signal, int wait) {
        Logger logger(dir.path(), tag, limit, 3);
        for (int i = 0; i < linesPerProcess; ++i) {
            if (i == linesPerProcess - tail) {
                char byte = 'x';
                if (write(signal, &byte, 1) != 1 || read(wait, &byte, 1) != 1) return false;
            }
            writeDiagnosticLine(logger, std::string(who) + " " + std::to_string(i) + " end");
        }
        return true;
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // _exit ends the child without running destructors or the rest of the test program, so the
    // child neither cleans up the shared folder nor reports test results. Its outcome travels in
    // the exit status.
    if (child == 0) _exit(writeAll("child", toParent[1], toChild[0]) ? 0 : 1);
    EXPECT_TRUE(writeAll("parent", toChild[1], toParent[0]));
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
    int status = 0;
    // The child must have ended before the files are read, or a rotation could move them during
    // the loop.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // A record must end in its own " end", so a truncated line or the marker from linesOf does not
    // match.
    const std::regex whole(R"(.*\] (parent|child) \d+ end)");
    std::size_t files = 0;
    std::set<std::string> writers;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        const std::string base = tag + "-startup.log";
        EXPECT_TRUE(name == base || name == base + ".1" || name == base + ".2" || name == base + ".3") << name;
        EXPECT_LE(entry.file_size(), limit) << name;
        for (const auto& line : linesOf(entry.path())) {
            std::smatch match;
            EXPECT_TRUE(std::regex_match(line, match, whole)) << name << ": " << line;
            // A failed match leaves the result empty, so only writers of whole lines are counted.
            if (!match.empty()) writers.insert(match[1]);
        }
        ++files;
    }
    EXPECT_EQ(files, 4u);
    EXPECT_EQ(writers, (std::set<std::string>{"child", "parent"}));
}

TEST(Log, FallsBackToStandardErrorWhileAnotherProcessHoldsTheLock) {
    TempDir dir;
    const std::string tag = uniqueTag();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // The name must equal the one the logger builds for this tag, otherwise the two would not
        // contend for the same lock.
        pole::platform::NamedMutex mutex("Local\\DWKS-NORV-Logging-" + tag);
        const bool locked = mutex.tryLock() == pole::platform::LockResult::Acquired;
        const char byte = locked ? '1' : '0';
        (void)!write(ready[1], &byte, 1);
        // Held longer than the 1400 ms upper bound checked below, so a call that returns sooner
        // must have given up rather than obtained the lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        _exit(0);
    }
    char byte = 0;
    // Blocks until the other process reports the lock taken, so the timed call cannot start too
    // early.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, '1');

    pole::diagnostics::configureLogFolder(dir.path(), tag);
    testing::internal::CaptureStderr();
    const auto started = std::chrono::steady_clock::now();
    pole::diagnostics::log("Window activated token=abc");
    const auto waited = std::chrono::steady_clock::now() - started;
    const std::string err = testing::internal::GetCapturedStderr();
    restoreDefaultLog();

    // The fallback carries the message without the usual prefix, but redaction still applies.
    EXPECT_EQ(err, "NORV diagnostic could not be persisted: Window activated token=[redacted]\n");
    EXPECT_GE(waited, std::chrono::milliseconds(450));
    EXPECT_LT(waited, std::chrono::milliseconds(1400));
    EXPECT_FALSE(fs::exists(dir / "logs" / (tag + "-startup.log")));

    int status = 0;
    waitpid(holder, &status, 0);
    close(ready[0]);
    close(ready[1]);
}

TEST(Log, LogFailureFormatsTheCode) {
    TempDir dir;
    const std::string tag = uniqueTag();
    pole::diagnostics::configureLogFolder(dir.path(), tag);
    pole::diagnostics::logFailure("Application startup failed:", 0x80004005u, "boom");
    pole::diagnostics::logFailure("Sync", 5, "io");
    // Restored ahead of the ASSERT below, which returns from the test on failure and would
    // otherwise leave the redirected log to later tests.
    restoreDefaultLog();

    const auto lines = linesOf(dir / "logs" / (tag + "-startup.log"));
    ASSERT_EQ(lines.size(), 2u);
    // Codes print as eight hexadecimal digits, padded with zeros, so 5 becomes 0x00000005. The
    // caption is kept as given, with or without its colon.
    EXPECT_TRUE(lines[0].ends_with("] Application startup failed: code=0x80004005 boom")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with("] Sync code=0x00000005 io")) << lines[1];
}

}  // namespace

/*
 * Follows an exception that leaves a Detached coroutine or a click handler wrapped by reporting():
 * it is logged and handed to one reporter. An owner supplies that reporter through
 * failureReporter(), whether the coroutine is its member or takes it as first argument; without an
 * owner the application's reporter is used. Two small awaitables choose the thread on which a
 * coroutine resumes, and so the thread on which it throws. The application's recorder is shared
 * state, so tests that check it clear it before they start.
 */
#include "RecordingFailureReporter.h"
#include "ScreenTest.h"
#include "UI/Detached.h"
#include "UI/FlagScope.h"

#include <QCoreApplication>
#include <QPushButton>

#include <coroutine>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using namespace pole;
using norv::test::applicationFailures;
using norv::test::RecordingFailureReporter;
using norv::test::waitUntil;

// Resumes the coroutine on a thread of its own, as a completion callback of
// a background service would.
struct ResumeOnWorker {
    // The thread belongs to the caller, who must pass one that is not running and join it later.
    // Assigning to or destroying a joinable std::thread ends the program.
    std::thread& worker;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        worker = std::thread([waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept {}
};

// Resumes the coroutine from the event loop.
struct ResumeFromEventLoop {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        // A queued call is posted even when made on the application's own thread, so the coroutine
        // truly suspends and the caller gets control back before the failure happens.
        QMetaObject::invokeMethod(qApp, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

// An object whose actions report to the reporter it was made with.
class Owner {
public:
    explicit Owner(FailureReporter reporter) : reporter_(std::move(reporter)) {}
    FailureReporter failureReporter() const { return reporter_; }

    // The message is taken by value so that it lives in the coroutine's frame. The caller's string
    // may be gone by the time the body resumes and throws.
    Detached failOnWorker(std::thread& worker, std::string message) {
        co_await ResumeOnWorker{worker};
        throw std::runtime_error(message);
    }

    Detached failFromEventLoop(std::string message) {
        co_await ResumeFromEventLoop{};
        throw std::runtime_error(message);
    }

private:
    FailureReporter reporter_;
};

// A free coroutine whose first argument owns it.
Detached failFor(Owner&, std::string message) {
    // The owner parameter has no name because the body never uses it; its position in the
    // signature alone decides who gets the report.
    co_await ResumeFromEventLoop{};
    throw std::runtime_error(message);
}

// A coroutine that nobody owns.
Detached failAlone(std::exception_ptr failure) {
    // Carrying the failure as an exception_ptr lets one coroutine throw a value of any type,
    // including one not derived from std::exception.
    co_await ResumeFromEventLoop{};
    std::rethrow_exception(failure);
}

using DetachedTest = norv::test::ScreenTest;

TEST_F(DetachedTest, TheOwnerGetsTheFailureOnceOnTheUiThread) {
    struct Case {
        const char* name;
        std::function<void(Owner&, std::thread&)> start;
    };
    const Case cases[] = {
        {"member, resumed by the event loop", [](Owner& owner, std::thread&) { owner.failFromEventLoop("Upload failed"); }},
        {"member, resumed on a worker thread",
         [](Owner& owner, std::thread& worker) { owner.failOnWorker(worker, "Upload failed"); }},
        {"free, owner as first argument", [](Owner& owner, std::thread&) { failFor(owner, "Upload failed"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        applicationFailures().clear();
        RecordingFailureReporter recorder;
        Owner owner(recorder.reporter());
        std::thread worker;
        c.start(owner, worker);
        ASSERT_TRUE(waitUntil([&] { return !recorder.reports().empty(); }));
        // Only the worker case starts the thread, and joining one that was never started throws.
        if (worker.joinable()) worker.join();
        // The wait above ends at the first report. Running the pending events gives a wrongly
        // repeated report the chance to arrive before the count is checked.
        QCoreApplication::processEvents();
        const auto reports = recorder.reports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].message, "Upload failed");
        // This holds for the worker case as well: the exception is thrown on the other thread, but
        // its report must be moved to the application's thread.
        EXPECT_EQ(reports[0].thread, qApp->thread());
        EXPECT_TRUE(applicationFailures().reports().empty());
    }
    EXPECT_NE(logText().find("UI unhandled exception code=0x00000000 Upload failed"), std::string::npos);
}

TEST_F(DetachedTest, TwoOwnersKeepTheirOwnFailures) {
    RecordingFailureReporter first;
    RecordingFailureReporter second;
    Owner sync(first.reporter());
    Owner export_(second.reporter());
    std::thread worker;
    // Both actions are in flight together, one on a thread and one in the event loop, so a
    // reporter kept in a shared place would mix up their messages.
    sync.failOnWorker(worker, "Sync failed");
    export_.failFromEventLoop("Export failed");
    ASSERT_TRUE(waitUntil([&] { return !first.reports().empty() && !second.reports().empty(); }));
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(first.messages(), std::vector<std::string>{"Sync failed"});
    EXPECT_EQ(second.messages(), std::vector<std::string>{"Export failed"});
}

TEST_F(DetachedTest, WithoutAReportingOwnerTheApplicationReportsIt) {
    struct Case {
        std::exception_ptr failure;
        const char* shown;
        const char* logged;
    };
    // Error code 28 is logged in hexadecimal as 0x0000001C (16 + 12), and the shown text adds the
    // system's message for it. Exceptions without a code log zero, and the thrown integer has no
    // message, so a fixed text stands in.
    const Case cases[] = {
        {std::make_exception_ptr(std::runtime_error("Photo could not be read")), "Photo could not be read",
         "UI unhandled exception code=0x00000000 Photo could not be read"},
        {std::make_exception_ptr(std::system_error(std::error_code(28, std::generic_category()), "Disk full")),
         "Disk full: No space left on device", "UI unhandled exception code=0x0000001C Disk full"},
        {std::make_exception_ptr(42), "Unknown error.", "UI unhandled exception code=0x00000000 Unknown error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        applicationFailures().clear();
        failAlone(c.failure);
        ASSERT_TRUE(waitUntil([] { return !applicationFailures().reports().empty(); }));
        const auto reports = applicationFailures().reports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].message, c.shown);
        EXPECT_EQ(reports[0].thread, qApp->thread());
        EXPECT_NE(logText().find(c.logged), std::string::npos) << logText();
    }
}

TEST_F(DetachedTest, AReporterThatFailsIsLoggedAndNothingEscapes) {
    applicationFailures().clear();
    Owner owner([](const std::string&) { throw std::runtime_error("no window"); });
    owner.failFromEventLoop("Upload failed");
    // The log is the only place where this outcome appears, so the test waits on it. The
    // application's reporter does not step in when an owner's reporter throws.
    ASSERT_TRUE(waitUntil([&] { return logText().find("Failure report could not be shown.") != std::string::npos; }));
    EXPECT_NE(logText().find("UI unhandled exception code=0x00000000 Upload failed"), std::string::npos);
    EXPECT_TRUE(applicationFailures().reports().empty());
}

// A click handler that throws: the failure is reported at the handler, with
// what it set restored, and never reaches the event loop (a direct click()
// does not pass through the application's notify).
TEST_F(DetachedTest, AThrowingClickHandlerIsReportedWhereItIsConnected) {
    struct Case {
        const char* name;
        bool ownReporter;
    };
    for (const Case c : {Case{"own reporter", true}, Case{"the application's", false}}) {
        SCOPED_TRACE(c.name);
        applicationFailures().clear();
        RecordingFailureReporter recorder;
        QPushButton save(QStringLiteral("Save"));
        bool busy = false;
        auto handler = [&busy] {
            // The scope object sets busy and puts it back as the exception unwinds the handler, so
            // the flag is false again once click() returns.
            const pole::FlagScope working(busy);
            throw std::system_error(std::error_code(28, std::generic_category()), "Record could not be saved");
        };
        QObject::connect(&save, &QPushButton::clicked, &save,
                         reporting(handler, c.ownReporter ? recorder.reporter() : FailureReporter{}));
        EXPECT_NO_THROW(save.click());
        QCoreApplication::processEvents();
        EXPECT_FALSE(busy);
        const std::vector<std::string> shown{"Record could not be saved: No space left on device"};
        EXPECT_EQ(recorder.messages(), c.ownReporter ? shown : std::vector<std::string>{});
        EXPECT_EQ(applicationFailures().messages(), c.ownReporter ? std::vector<std::string>{} : shown);
        EXPECT_NE(logText().find("UI unhandled exception code=0x0000001C Record could not be saved"), std::string::npos);
    }
}

}  // namespace

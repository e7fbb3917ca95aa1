#include "App/ui/Startup.h"

#include "App/EntryCommand.h"
#include "App/StartupLog.h"
#include "App/ui/App.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "Platform/PrivateFiles.h"
#include "Platform/WakeEvent.h"
#include "UI/ui/Application.h"
#include "UI/ui/FingerPanning.h"

#include <QDialog>
#include <QMessageBox>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <system_error>

namespace pole {
namespace {

void showStartupError(const std::string& text) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QMessageBox::critical(nullptr, QString::fromUtf8(startup::errorBoxCaption), QString::fromStdString(text));
    } else {
        std::fprintf(stderr, "%s: %s\n", startup::errorBoxCaption, text.c_str());
    }
}

// Names the App that runs, for as long as it lives.
class RunningApp {
public:
    RunningApp(App*& slot, App& app) : slot_(slot) { slot_ = &app; }
    ~RunningApp() { slot_ = nullptr; }
    RunningApp(const RunningApp&) = delete;
    RunningApp& operator=(const RunningApp&) = delete;

private:
    App*& slot_;
};

std::atomic<platform::WakeEvent*> terminationRequested{nullptr};

extern "C" void requestTermination(int) {
    if (platform::WakeEvent* event = terminationRequested.load()) event->set();
}

// While it lives, SIGTERM (the session ending, a shutdown) ends the event
// loop in order instead of the process at once, so the application's
// teardown still writes what is open.
class TerminationExit {
public:
    TerminationExit() : notifier_(event_.descriptor(), QSocketNotifier::Read) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, [] { QCoreApplication::exit(0); });
        terminationRequested = &event_;
        struct sigaction action {};
        action.sa_handler = requestTermination;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, &previous_);
    }
    ~TerminationExit() {
        ::sigaction(SIGTERM, &previous_, nullptr);
        terminationRequested = nullptr;
    }
    TerminationExit(const TerminationExit&) = delete;
    TerminationExit& operator=(const TerminationExit&) = delete;

private:
    platform::WakeEvent event_;
    QSocketNotifier notifier_;
    struct sigaction previous_ {};
};

// The loop may end with a dialog open (SIGTERM): it is answered as closed,
// so whatever awaits it finishes while the application still exists.
void closeOpenDialogs() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible()) dialog->reject();
    }
    QCoreApplication::sendPostedEvents();
}

int launchAndRun(App& app) {
    const TerminationExit termination;
    app.onLaunched();
    const int status = QApplication::exec();
    closeOpenDialogs();
    return status;
}

}  // namespace

int startApplication(int& argc, char** argv, const StartupOptions& options) {
    platform::createFilesOwnerOnly();
    const auto showError = options.showError ? options.showError : showStartupError;
    // Failures the application object reports are shown by the App while
    // it runs, and only logged before and after.
    App* running = nullptr;
    std::unique_ptr<ui::Application> qtApplication;
    try {
        const EntryCommand command = parseEntryCommand(std::vector<std::string>(argv, argv + argc));
        if (command.dataDirectoryOverride) {
            setDataDirectoryOverride(*command.dataDirectoryOverride);
            diagnostics::configureLogFolder(*command.dataDirectoryOverride, "NORV");
        }
        diagnostics::log(startup::applicationEntry);
        qtApplication = std::make_unique<ui::Application>(argc, argv, [&running](const std::string& message) {
            if (running) running->failureReporter()(message);
        });
        new ui::FingerPanning(*qtApplication, ui::PanInput::TouchAndPress);  // the application owns it
        diagnostics::log(startup::apartmentInitialized);
        diagnostics::log(startup::startCallback);
        App app;
        const RunningApp shown(running, app);
        return options.run ? options.run(app) : launchAndRun(app);
    } catch (const std::system_error& error) {
        diagnostics::logFailure(startup::startupContext, static_cast<std::uint32_t>(error.code().value()),
                                error.what());
        showError(error.what());
    } catch (const std::exception& error) {
        diagnostics::log(std::string(startup::startupFailedPrefix) + error.what());
        showError(error.what());
    }
    return 1;
}

}  // namespace pole

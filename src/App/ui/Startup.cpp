#include "App/ui/Startup.h"

#include "App/EntryCommand.h"
#include "App/StartupLog.h"
#include "App/ui/App.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "Platform/PrivateFiles.h"
#include "UI/Detached.h"

#include <QMessageBox>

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

int launchAndRun(App& app) {
    app.onLaunched();
    return QApplication::exec();
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ui::reportUnhandledException(std::current_exception());
        return false;
    }
}

int startApplication(int& argc, char** argv, const StartupOptions& options) {
    platform::createFilesOwnerOnly();
    const auto showError = options.showError ? options.showError : showStartupError;
    std::unique_ptr<Application> qtApplication;
    try {
        const EntryCommand command = parseEntryCommand(std::vector<std::string>(argv, argv + argc));
        if (command.dataDirectoryOverride) {
            setDataDirectoryOverride(*command.dataDirectoryOverride);
            diagnostics::configureLogFolder(*command.dataDirectoryOverride, "NORV");
        }
        diagnostics::log(startup::applicationEntry);
        qtApplication = std::make_unique<Application>(argc, argv);
        diagnostics::log(startup::apartmentInitialized);
        diagnostics::log(startup::startCallback);
        App app;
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

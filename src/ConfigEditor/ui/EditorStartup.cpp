/*
 * Runs the editor from process entry to exit. File permissions, the data folder and the log are
 * set up first, then the Qt application, then the editor, and the event loop starts only after
 * onLaunched has succeeded. Failures are logged and shown on two levels: an inner handler for the
 * launch and an outer one for the rest.
 */
#include "ConfigEditor/ui/EditorStartup.h"

#include "ConfigEditor/EditorCommand.h"
#include "ConfigEditor/ui/Editor.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "Platform/PrivateFiles.h"
#include "UI/ui/Application.h"
#include "UI/ui/FingerPanning.h"
#include "UI/ui/Widgets.h"

#include <QMessageBox>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace pole {
namespace {

void showStartFailure(const QString& caption, const std::string& text) {
    if (QApplication::instance()) {
        QMessageBox box(QMessageBox::Critical, caption, ui::toQString(text), QMessageBox::Ok);
        // Exception text may hold characters such as < that Qt could otherwise take for rich text.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    } else {
        std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(), text.c_str());
    }
}

}  // namespace

int startEditor(int argc, char** argv) {
    // Versions, the scratch folder and exported packages may hold the sync key.
    platform::createFilesOwnerOnly();
    try {
        const auto override = editorDataFolderOverride(std::vector<std::string>(argv, argv + argc));
        if (override) setDataDirectoryOverride(*override);
        diagnostics::configureLogFolder(override ? *override : diagnostics::localAppDataFolder(), "NORVconfig");
        diagnostics::log("Configuration editor entry");

        // Stays null until the editor is built, because the application has to exist first; a
        // report arriving before that is dropped.
        Editor* editor = nullptr;
        ui::Application application(argc, argv, [&editor](const std::string& text) {
            if (editor) editor->failureReporter()(text);
        });
        new ui::FingerPanning(application, ui::PanInput::Touch);  // the application owns it
        // Declared after the application, so it is destroyed before it: Qt widgets must not
        // outlive the application object.
        Editor instance;
        editor = &instance;
        try {
            instance.onLaunched();
        } catch (const std::exception& failure) {
            diagnostics::log(std::string("Configuration editor initialization failed: ") + failure.what());
            showStartFailure(QStringLiteral("Configuration editor could not start"), failure.what());
            return 0;
        }
        application.exec();
        return 0;
    } catch (const std::exception& failure) {
        // Unwinding has already destroyed the application by now if it was built, so
        // showStartFailure has to work without one.
        diagnostics::log(std::string("Configuration editor startup failed: ") + failure.what());
        showStartFailure(QStringLiteral("NORV Configuration Editor"), failure.what());
        return 1;
    }
}

}  // namespace pole

#include "App/ui/App.h"
#include "UI/ui/Widgets.h"

#include <QLabel>

// Screens and actions of the home screen that this build does not have
// yet. Each says so instead of doing nothing.
namespace pole {
namespace {

const QString notYet = QStringLiteral("This part of NORV is not available in this build yet.");

}  // namespace

void App::showTablet() {
    screen = "tablet";
    screenFrame(QStringLiteral("TABLET"));
    beginScreen();
    addText(notYet);
}

void App::showHeader() {
    notify(QStringLiteral("Header information"), notYet);
}

void App::showPole(bool) {
    notify(QStringLiteral("Pole information"), notYet);
}

void App::showFiles() {
    notify(QStringLiteral("File"), notYet);
}

void App::showSettings(bool) {
    notify(QStringLiteral("Settings"), notYet);
}

void App::requestTabletAction(const std::string&) {
    notify(QStringLiteral("Switch mode"), notYet);
}

void App::deleteRecord(std::int64_t, const std::string&, const std::string&, std::optional<std::int64_t>) {
    notify(QStringLiteral("Delete record"), notYet);
}

bool App::saveCurrentInspection() {
    try {
        database->saveInspection(current);
        return true;
    } catch (const std::exception& error) {
        if (statusText) statusText->setText(QStringLiteral("Save failed: ") + ui::toQString(error.what()));
        return false;
    }
}

}  // namespace pole

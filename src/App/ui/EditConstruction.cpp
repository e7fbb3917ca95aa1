/*
 * Runs the construction picker on the current record: fills a host with the window, the presenter,
 * the save call and the status line, awaits the picker, and shows the pole screen again after a
 * saved change.
 */
#include "App/ui/RecordEntry.h"
#include "App/ui/ScreenContext.h"
#include "App/ui/MainWindow.h"
#include "Configuration/Folders.h"
#include "Documentation/ui/ConstructionEdit.h"
#include "UI/ui/Widgets.h"

#include <QLabel>

#include <exception>

namespace pole {

Detached RecordEntry::editConstruction() {
    if (context_.dialogOpen()) co_return;
    // Remembered because another record or screen can become current during the await; the pole
    // screen is then left alone instead of being shown over it.
    const std::int64_t recordId = context_.current().id;
    ui::ConstructionEditHost host;
    try {
        host.window = context_.window();
        host.assetsFolder = assetsDirectory();
    } catch (const std::exception& error) {
        context_.status().write(QStringLiteral("Construction picker unavailable: ") + ui::toQString(error.what()));
        co_return;
    }
    host.current = &context_.current();
    host.presenter = context_.presenter();
    host.keep = [&owner = context_.record()](Inspection changed) {
        return owner.apply({std::string(wholeRecord), [&changed](Inspection& record) { record = std::move(changed); }});
    };
    host.status = [this](const QString& text) { context_.status().write(text); };
    host.opener = context_.services().documentOpener;
    const bool saved = co_await ui::editConstruction(std::move(host));
    if (saved && context_.current().id == recordId && context_.screens().current() == ScreenId::Pole) showPole();
}

}  // namespace pole

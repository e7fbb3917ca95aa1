#include "App/ui/TabletScreen.h"

#include "App/ui/App.h"
#include "App/ui/HomeScreen.h"

#include <QBoxLayout>
#include <QLabel>

#include <functional>
#include <memory>
#include <utility>

namespace pole {
namespace {

constexpr int homeColumnWidth = 480;

}  // namespace

std::function<void(std::string)> workspaceCommand(App& app) {
    return [&app](std::string word) {
        if (app.busy || app.dialogOpen || !app.tabletWorkspace) return;
        app.current = app.tabletWorkspace->currentOrNewRecord();
        app.tabletCommand(std::move(word));
    };
}

HomeWorkspace::HomeWorkspace(App& app, std::function<void(std::string)> command)
    : app_(app), command_(std::move(command)) {}

HomeWorkspace::~HomeWorkspace() = default;

void HomeWorkspace::render() {
    hosted_.reset();
    hosted_ = std::make_unique<HomeScreen>(app_, std::exchange(card_, std::nullopt));
    // A phone-wide column with the handheld screen's margins, centred in
    // the tablet frame.
    QWidget* content = app_.screens.content();
    QWidget* fill = hosted_->fill();
    if (!content || !fill) return;
    auto* layout = static_cast<QBoxLayout*>(content->layout());
    layout->setContentsMargins(10, 15, 24, 24);
    fill->setMaximumWidth(homeColumnWidth);
    layout->setAlignment(fill, Qt::AlignHCenter);
}

Inspection HomeWorkspace::currentOrNewRecord() const {
    return app_.current;
}

void HomeWorkspace::requestLeave(std::string word) {
    if (command_) command_(std::move(word));
}

void App::showTablet() {
    screens.enter<TabletScreen>(*this);
}

TabletScreen::TabletScreen(App& app) {
    if (app.statusText) app.statusText->hide();
    if (!app.tabletWorkspace) app.tabletWorkspace = std::make_shared<HomeWorkspace>(app, workspaceCommand(app));
    app.tabletWorkspace->render();
}

TabletScreen::~TabletScreen() = default;

}  // namespace pole

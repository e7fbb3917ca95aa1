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

std::function<void(std::string)> workspaceCommand(ScreenContext& context,
                                                 const std::shared_ptr<ui::TabletWorkspace>& workspace) {
    return [&context, &workspace](std::string word) {
        if (context.busy || context.dialogOpen || !workspace) return;
        context.current = workspace->currentOrNewRecord();
        context.app.tabletCommand(std::move(word));
    };
}

HomeWorkspace::HomeWorkspace(ScreenContext& context, IntegrityIndicator& integrity,
                             std::function<void(std::string)> command)
    : context_(context), integrity_(integrity), command_(std::move(command)) {}

HomeWorkspace::~HomeWorkspace() = default;

void HomeWorkspace::render() {
    hosted_.reset();
    hosted_ = std::make_unique<HomeScreen>(context_, integrity_, std::exchange(card_, std::nullopt));
    // A phone-wide column with the handheld screen's margins, centred in
    // the tablet frame.
    QWidget* content = context_.screens.content();
    QWidget* fill = hosted_->fill();
    if (!content || !fill) return;
    auto* layout = static_cast<QBoxLayout*>(content->layout());
    layout->setContentsMargins(10, 15, 24, 24);
    fill->setMaximumWidth(homeColumnWidth);
    layout->setAlignment(fill, Qt::AlignHCenter);
}

Inspection HomeWorkspace::currentOrNewRecord() const {
    return context_.current;
}

void HomeWorkspace::requestLeave(std::string word) {
    if (command_) command_(std::move(word));
}

void App::showTablet() {
    screens.enter<TabletScreen>(context(), tabletWorkspace, integrity);
}

TabletScreen::TabletScreen(ScreenContext& context, std::shared_ptr<ui::TabletWorkspace>& workspace,
                           IntegrityIndicator& integrity) {
    context.status.setVisible(false);
    if (!workspace) workspace = std::make_shared<HomeWorkspace>(context, integrity, workspaceCommand(context, workspace));
    workspace->render();
}

TabletScreen::~TabletScreen() = default;

}  // namespace pole

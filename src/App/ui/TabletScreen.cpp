#include "App/ui/TabletScreen.h"

#include "App/ui/ScreenContext.h"
#include "App/ui/HomeScreen.h"
#include "App/ui/MainWindow.h"
#include "Configuration/Folders.h"
#include "Tablet/ui/NativeTabletWorkspace.h"

#include <QBoxLayout>
#include <QLabel>

#include <functional>
#include <memory>
#include <utility>

namespace pole {
namespace {

constexpr int homeColumnWidth = 480;

// The tablet form behind the application's workspace slot.
class FormWorkspace : public ui::TabletWorkspace {
public:
    explicit FormWorkspace(ui::WorkspaceContext context) : form_(std::move(context)) {}
    void render() override { form_.render(); }
    Inspection currentOrNewRecord() const override { return form_.currentOrNewRecord(); }
    std::optional<Inspection> currentRecord() const override { return form_.currentRecord(); }
    bool isEditing() const override { return form_.isEditing(); }
    void requestLeave(std::string word) override { form_.requestLeave(std::move(word)); }

private:
    ui::NativeTabletWorkspace form_;
};

std::shared_ptr<ui::TabletWorkspace> makeWorkspace(ScreenContext& context,
                                                   std::shared_ptr<ui::TabletWorkspace>& workspace,
                                                   IntegrityIndicator& integrity) {
    if (!context.database())
        return std::make_shared<HomeWorkspace>(context, integrity, workspaceCommand(context, workspace));
    // The media folder of the records is the one beside their database.
    auto form = std::make_shared<FormWorkspace>(ui::WorkspaceContext{
        [&context] { return context.screens().content(); }, context.window(), *context.database(), context.settings(),
        assetsDirectory(), context.database()->fileName().parent_path(), context.presenter(),
        workspaceCommand(context, workspace), [&context] { return context.busy() || context.dialogOpen(); },
        {context.services().documentOpener, context.services().gpsReceivers, context.services().fileChooser,
         context.services().camera}});
    return form;
}

}  // namespace

std::function<void(std::string)> workspaceCommand(ScreenContext& context,
                                                 const std::shared_ptr<ui::TabletWorkspace>& workspace) {
    return [&context, &workspace](std::string word) {
        if (context.busy() || context.dialogOpen() || !workspace) return;
        context.setCurrent(workspace->currentOrNewRecord());
        context.actions().tabletCommand(std::move(word));
    };
}

HomeWorkspace::HomeWorkspace(ScreenContext& context, IntegrityIndicator& integrity,
                             std::function<void(std::string)> command)
    : context_(context), integrity_(integrity), command_(std::move(command)) {}

HomeWorkspace::~HomeWorkspace() = default;

void HomeWorkspace::render() {
    hosted_.reset();
    hosted_ = std::make_unique<HomeScreen>(homeContext(context_), integrity_, std::exchange(card_, std::nullopt));
    // A phone-wide column with the handheld screen's margins, centred in
    // the tablet frame.
    QWidget* content = context_.screens().content();
    QWidget* fill = hosted_->fill();
    if (!content || !fill) return;
    auto* layout = static_cast<QBoxLayout*>(content->layout());
    layout->setContentsMargins(10, 15, 24, 24);
    fill->setMaximumWidth(homeColumnWidth);
    layout->setAlignment(fill, Qt::AlignHCenter);
}

Inspection HomeWorkspace::currentOrNewRecord() const {
    return context_.current();
}

void HomeWorkspace::requestLeave(std::string word) {
    if (command_) command_(std::move(word));
}

namespace {

ui::TabletWorkspace& madeWorkspace(ScreenContext& context, std::shared_ptr<ui::TabletWorkspace>& workspace,
                                   IntegrityIndicator& integrity) {
    if (!workspace) workspace = makeWorkspace(context, workspace, integrity);
    return *workspace;
}

}  // namespace

TabletScreen::TabletScreen(ScreenContext& context, std::shared_ptr<ui::TabletWorkspace>& workspace,
                           IntegrityIndicator& integrity)
    : workspace_(madeWorkspace(context, workspace, integrity)) {
    context.status().setVisible(false);
    workspace_.render();
}

TabletScreen::~TabletScreen() = default;

}  // namespace pole

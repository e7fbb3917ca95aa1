/*
 * Draws the tablet frame's content. The screen hides the status line and has its workspace render
 * itself once on construction. The home workspace hosts a home screen, and each render replaces
 * that screen with one built from a freshly fetched context.
 */
#include "App/ui/TabletScreen.h"

#include "App/ui/HomeScreen.h"
#include "App/ui/ScreenParts.h"

#include <QBoxLayout>
#include <QLabel>

#include <functional>
#include <memory>
#include <utility>

namespace pole {
namespace {

constexpr int homeColumnWidth = 480;

}  // namespace

HomeWorkspace::HomeWorkspace(std::function<HomeContext()> home, IntegrityIndicator& integrity,
                             std::function<void(std::string)> command)
    : home_(std::move(home)), integrity_(integrity), command_(std::move(command)) {}

HomeWorkspace::~HomeWorkspace() = default;

void HomeWorkspace::render() {
    // The old screen is destroyed before the new context is asked for, so two never exist side by
    // side.
    hosted_.reset();
    HomeContext home = home_();
    // Read now, because the context is moved from on the next line.
    QWidget* content = home.content;
    // The exchange uses up the card choice: a further render passes none unless showCard() is
    // called again.
    hosted_ = std::make_unique<HomeScreen>(std::move(home), integrity_, std::exchange(card_, std::nullopt));
    // A phone-wide column with the handheld screen's margins, centred in
    // the tablet frame.
    QWidget* fill = hosted_->fill();
    if (!content || !fill) return;
    auto* layout = static_cast<QBoxLayout*>(content->layout());
    layout->setContentsMargins(10, 15, 24, 24);
    fill->setMaximumWidth(homeColumnWidth);
    layout->setAlignment(fill, Qt::AlignHCenter);
}

Inspection HomeWorkspace::currentOrNewRecord() const {
    return home_().record;
}

void HomeWorkspace::requestLeave(std::string word) {
    if (command_) command_(std::move(word));
}

TabletScreen::TabletScreen(StatusLine& status, ui::TabletWorkspace& workspace) : workspace_(workspace) {
    status.setVisible(false);
    workspace_.render();
}

TabletScreen::~TabletScreen() = default;

}  // namespace pole

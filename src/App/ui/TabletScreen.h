#pragma once

#include "App/ScreenId.h"
#include "App/ui/Screen.h"
#include "App/ui/TabletWorkspace.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pole {

class IntegrityIndicator;
class ScreenContext;
class HomeScreen;

// The tablet screen: the frame of the tablet layout (ribbon above, no
// status line) around the application's tablet workspace, which it makes
// when there is none and lets render itself into the content panel.
class TabletScreen : public Screen {
public:
    static constexpr ScreenId id = ScreenId::Tablet;
    static constexpr const char* label = "TABLET";

    TabletScreen(ScreenContext& context, std::shared_ptr<ui::TabletWorkspace>& workspace,
                 IntegrityIndicator& integrity);
    ~TabletScreen() override;

    // The page this screen hosts.
    ui::TabletWorkspace& workspace() const { return workspace_; }

private:
    ui::TabletWorkspace& workspace_;
};

// What the workspace's command callback does with a word: nothing while
// busy or while a dialog is open; otherwise the workspace's record becomes
// the current one and the word goes to the dispatcher.
std::function<void(std::string)> workspaceCommand(ScreenContext& context,
                                                 const std::shared_ptr<ui::TabletWorkspace>& workspace);

// The workspace while no database is open: it shows the home screen with
// its record cards, and lets every word through.
class HomeWorkspace : public ui::TabletWorkspace {
public:
    HomeWorkspace(ScreenContext& context, IntegrityIndicator& integrity, std::function<void(std::string)> command);
    ~HomeWorkspace() override;

    // The record whose card the next render shows; the current one when empty.
    void showCard(std::optional<std::int64_t> recordId) { card_ = recordId; }

    void render() override;
    Inspection currentOrNewRecord() const override;
    std::optional<Inspection> currentRecord() const override { return std::nullopt; }
    bool isEditing() const override { return false; }
    void requestLeave(std::string word) override;

private:
    ScreenContext& context_;
    IntegrityIndicator& integrity_;
    std::function<void(std::string)> command_;
    std::optional<std::int64_t> card_;
    std::unique_ptr<HomeScreen> hosted_;
};

}  // namespace pole

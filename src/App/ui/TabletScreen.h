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
class HomeScreen;
class StatusLine;
struct HomeContext;

// The tablet screen: the frame of the tablet layout (ribbon above, no
// status line) around the application's tablet workspace, which it lets
// render itself into the content panel.
class TabletScreen : public Screen {
public:
    static constexpr ScreenId id = ScreenId::Tablet;
    static constexpr const char* label = "TABLET";

    TabletScreen(StatusLine& status, ui::TabletWorkspace& workspace);
    ~TabletScreen() override;

    // The page this screen hosts.
    ui::TabletWorkspace& workspace() const { return workspace_; }

private:
    ui::TabletWorkspace& workspace_;
};

// The workspace while no database is open: it shows the home screen with
// its record cards, and lets every word through. `home` gives the home
// screen's context as it is at each render.
class HomeWorkspace : public ui::TabletWorkspace {
public:
    HomeWorkspace(std::function<HomeContext()> home, IntegrityIndicator& integrity,
                  std::function<void(std::string)> command);
    ~HomeWorkspace() override;

    // The record whose card the next render shows; the current one when empty.
    void showCard(std::optional<std::int64_t> recordId) { card_ = recordId; }

    void render() override;
    Inspection currentOrNewRecord() const override;
    std::optional<Inspection> currentRecord() const override { return std::nullopt; }
    bool isEditing() const override { return false; }
    void requestLeave(std::string word) override;

private:
    std::function<HomeContext()> home_;
    IntegrityIndicator& integrity_;
    std::function<void(std::string)> command_;
    std::optional<std::int64_t> card_;
    std::unique_ptr<HomeScreen> hosted_;
};

}  // namespace pole

#pragma once

#include "App/ScreenId.h"
#include "App/ui/Screen.h"
#include "Configuration/DeviceSettings.h"

#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPushButton;
class QWidget;

namespace pole::ui {

// The settings screen. It never changes the settings itself: each change
// copies the live settings, changes one member and hands the copy to
// `onApply`; what needs a dialog or another screen goes to `onAction` as a
// word, and leaving goes to `onBack`.
//
// Two layouts: tiles for the handheld layout and for the tablet settings
// window (`inWindow`), rows of standard controls otherwise.
class SettingsPage : public Screen {
public:
    static constexpr ScreenId id = ScreenId::Settings;
    static constexpr const char* label = "SETTINGS";

    using Apply = std::function<void(DeviceSettings)>;
    using Action = std::function<void(std::string)>;
    using Back = std::function<void()>;
    // The machine's serial port names, as the "Select COM" list adds them.
    using PortLister = std::function<std::vector<std::string>()>;

    // Stores what it is given and builds nothing; `settings` are the live
    // ones, read at every change.
    SettingsPage(QWidget* panel, const DeviceSettings& settings, Apply onApply, Action onAction, Back onBack,
                 std::filesystem::path assetsFolder, PortLister listPorts = {});
    ~SettingsPage() override;

    // Builds the page into the (empty) panel: tiles when `inWindow` or in
    // the handheld mode, else the list layout.
    void render(bool inWindow);

private:
    // What the controls' handlers share; they hold it, not the page.
    struct Hooks {
        const DeviceSettings& settings;
        Apply apply;
        Action action;
        Back back;
        // Copies the live settings, changes them and applies the copy.
        void change(const std::function<void(DeviceSettings&)>& edit) const;
    };

    void renderFieldSettings(bool inWindow);
    void renderList();
    QPushButton* button(const QString& caption, std::function<void()> onClick, bool accent);
    QWidget* tile(const std::filesystem::path& image, const QString& name, const QString& note, bool error,
                  std::function<void()> onClick, double size = 80) const;

    QPointer<QWidget> panel_;
    std::shared_ptr<const Hooks> hooks_;
    std::filesystem::path assetsFolder_;
    PortLister listPorts_;
};

}  // namespace pole::ui

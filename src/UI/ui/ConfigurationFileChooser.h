#pragma once

#include <QCoro/QCoroTask>

#include <filesystem>
#include <functional>
#include <optional>

class QWidget;

namespace pole::ui {

// What the configuration chooser picks: a "NORV.cfg" package, a company
// logo, or the folder to export a package to (which wins over the logo).
struct ChooserRequest {
    bool pickFolder = false;
    bool logo = false;
};

// Lets the user pick an existing file or folder, modal to the owner; nothing
// when cancelled.
QCoro::Task<std::optional<std::filesystem::path>> chooseConfigurationFile(QWidget* owner, bool pickFolder, bool logo);

// Stands in for the file dialog (tests); an empty function restores it.
using ConfigurationFileChooser = std::function<std::optional<std::filesystem::path>(QWidget* owner, ChooserRequest)>;
void setConfigurationFileChooser(ConfigurationFileChooser chooser);

}  // namespace pole::ui

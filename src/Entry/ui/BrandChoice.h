#pragma once

#include "Configuration/Catalogs.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QWidget;

namespace pole::ui {

// Takes the caption and the catalog the help button was built with.
using BrandHelpCallback = std::function<void(const QString& caption, const std::vector<Brand>& brands)>;

// Appends a brand choice to `panel`: the caption with a help button beside
// it ("<caption> additional information") above a drop-down list of codes
// (`brandChoiceItems`). A value outside fixed `codes` shows as the list's
// placeholder. Each pick passes the code to `onChange`; building calls
// nothing. Returns the list.
QComboBox* brandChoice(QWidget* panel, const QString& caption, const std::string& value,
                       const std::vector<Brand>& brands, const std::filesystem::path& icon,
                       std::function<void(std::string)> onChange, BrandHelpCallback onHelp,
                       const std::vector<std::string>& codes);

}  // namespace pole::ui

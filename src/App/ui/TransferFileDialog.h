#pragma once

#include "App/FileOperations.h"
#include "UI/ui/FileChooser.h"

#include <QCoro/QCoroTask>

#include <filesystem>
#include <optional>

class QWidget;

namespace pole::ui {

// The file dialog of a file operation, modal to `owner`: an open dialog for restore, a
// save dialog proposing "DWKS NORV Records." and the extension otherwise.
// Nothing when cancelled; "Select a filename with the displayed file
// extension." for a file of another type; the chooser's error when the
// dialog cannot be shown.
QCoro::Task<std::optional<std::filesystem::path>> transferFileDialog(FileChooser& chooser, QWidget* owner,
                                                                     FileOperation kind);

}  // namespace pole::ui

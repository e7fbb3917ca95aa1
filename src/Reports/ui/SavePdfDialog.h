#pragma once

#include "UI/ui/FileChooser.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <filesystem>
#include <optional>

class QWidget;

namespace pole::ui {

// The "Save As" dialog for one PDF file, modal to `owner`: nothing when the
// user cancels. A name typed without an extension gets ".pdf"; any other
// extension is refused with "Choose a file name that ends in .pdf.", so a
// PDF never replaces another kind of file. A dialog that cannot be shown
// throws "Cannot open the PDF Save As dialog.".
QCoro::Task<std::optional<std::filesystem::path>> savePdfDialog(FileChooser& chooser, QWidget* owner,
                                                                QString proposedName, QString title);

}  // namespace pole::ui

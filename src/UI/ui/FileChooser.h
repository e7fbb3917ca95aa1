#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <optional>

class QWidget;

namespace pole::ui {

// What a file dialog asks for.
struct FileRequest {
    enum class Kind { Open, Save, Folder };
    Kind kind = Kind::Open;
    QString title;
    // One file type: its name ("PDF document") and patterns ("*.pdf").
    QString typeName;
    QStringList patterns;
    // Save dialogs: the extension added when the user types none, and the
    // proposed file name.
    QString defaultSuffix;
    QString proposedName;
    // Where the dialog opens; empty for the dialog's own choice.
    std::filesystem::path folder;
};

// The desktop's file dialogs, modal to the owner. Answers the chosen path,
// or nothing when the user cancels; throws std::runtime_error when the
// dialog cannot be shown. Save dialogs ask before overwriting. However it
// ends, the control that had the focus when it opened has it again (see
// FocusReturn).
class FileChooser {
public:
    virtual ~FileChooser() = default;
    QCoro::Task<std::optional<std::filesystem::path>> choose(QWidget* owner, FileRequest request);

protected:
    // Shows the dialog and answers as choose() does.
    virtual QCoro::Task<std::optional<std::filesystem::path>> show(QWidget* owner, FileRequest request) = 0;
};

// The Qt file dialog.
std::shared_ptr<FileChooser> dialogFileChooser();

}  // namespace pole::ui

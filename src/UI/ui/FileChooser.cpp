#include "UI/ui/FileChooser.h"

#include "UI/WidgetRules.h"
#include "UI/ui/Widgets.h"

#include <QComboBox>
#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QPointer>

namespace pole::ui {
namespace {

// Sized for a finger, and no wider or taller than the window it belongs to:
// in a narrow window the places bar and the view switches go and files are
// listed by name.
void fitToWindow(QFileDialog& dialog, QWidget* owner) {
    dialog.setStyleSheet(QStringLiteral("QPushButton, QToolButton, QComboBox, QLineEdit { min-height: %1px; }")
                             .arg(formControlMinimumHeight));
    if (!owner) return;
    const QRect area = owner->window()->geometry();
    dialog.ensurePolished();
    if (dialog.sizeHint().width() > area.width()) {
        for (const char* name : {"sidebar", "listModeButton", "detailModeButton"})
            if (auto* part = dialog.findChild<QWidget*>(QLatin1String(name))) part->hide();
        for (QComboBox* list : dialog.findChildren<QComboBox*>()) {
            list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            list->setMinimumContentsLength(6);
        }
        dialog.setViewMode(QFileDialog::List);
    }
    dialog.resize(dialog.sizeHint().expandedTo(QSize(480, 480)).boundedTo(area.size()));
}

class DialogFileChooser final : public FileChooser {
public:
    QCoro::Task<std::optional<std::filesystem::path>> choose(QWidget* owner, FileRequest request) override {
        QPointer<QFileDialog> dialog = new QFileDialog(owner);
        // Qt's own dialog, which can be fitted to the window.
        dialog->setOption(QFileDialog::DontUseNativeDialog, true);
        dialog->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
        dialog->setWindowTitle(request.title);
        switch (request.kind) {
        case FileRequest::Kind::Open:
            dialog->setAcceptMode(QFileDialog::AcceptOpen);
            dialog->setFileMode(QFileDialog::ExistingFile);
            break;
        case FileRequest::Kind::Save:
            dialog->setAcceptMode(QFileDialog::AcceptSave);
            dialog->setFileMode(QFileDialog::AnyFile);
            break;
        case FileRequest::Kind::Folder:
            dialog->setFileMode(QFileDialog::Directory);
            dialog->setOption(QFileDialog::ShowDirsOnly, true);
            break;
        }
        if (!request.patterns.isEmpty()) {
            dialog->setNameFilter(QStringLiteral("%1 (%2)").arg(request.typeName, request.patterns.join(u' ')));
        }
        if (!request.defaultSuffix.isEmpty()) dialog->setDefaultSuffix(request.defaultSuffix);
        if (!request.folder.empty()) dialog->setDirectory(QString::fromStdString(request.folder.string()));
        if (!request.proposedName.isEmpty()) dialog->selectFile(request.proposedName);

        fitToWindow(*dialog, owner);
        dialog->open();
        // Shown, its window frame is known.
        if (owner) fitInWindow(*dialog, *owner->window());
        const int code = co_await qCoro(dialog.data(), &QDialog::finished);
        std::optional<std::filesystem::path> chosen;
        if (dialog && code == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
            chosen = std::filesystem::path(dialog->selectedFiles().front().toStdString());
        }
        if (dialog) dialog->deleteLater();
        co_return chosen;
    }
};

}  // namespace

std::shared_ptr<FileChooser> dialogFileChooser() {
    return std::make_shared<DialogFileChooser>();
}

}  // namespace pole::ui

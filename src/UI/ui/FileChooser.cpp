#include "UI/ui/FileChooser.h"

#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QPointer>

namespace pole::ui {
namespace {

class DialogFileChooser final : public FileChooser {
public:
    QCoro::Task<std::optional<std::filesystem::path>> choose(QWidget* owner, FileRequest request) override {
        QPointer<QFileDialog> dialog = new QFileDialog(owner);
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

        dialog->open();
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

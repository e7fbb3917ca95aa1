#include "UI/ui/ConfigurationFileChooser.h"

#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QPointer>

#include <utility>

namespace pole::ui {
namespace {

ConfigurationFileChooser& replacement() {
    static ConfigurationFileChooser chooser;
    return chooser;
}

}  // namespace

void setConfigurationFileChooser(ConfigurationFileChooser chooser) {
    replacement() = std::move(chooser);
}

QCoro::Task<std::optional<std::filesystem::path>> chooseConfigurationFile(QWidget* owner, bool pickFolder, bool logo) {
    if (replacement()) co_return replacement()(owner, ChooserRequest{pickFolder, logo});

    QPointer<QFileDialog> dialog = new QFileDialog(owner);
    dialog->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    if (pickFolder) {
        dialog->setWindowTitle(QStringLiteral("Choose the folder for NORV.cfg"));
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        dialog->setFileMode(QFileDialog::ExistingFile);
        if (logo) {
            dialog->setWindowTitle(QStringLiteral("Select company logo"));
            dialog->setNameFilter(QStringLiteral("PNG or JPEG logo (*.png *.jpg *.jpeg)"));
        } else {
            dialog->setWindowTitle(QStringLiteral("Install NORV.cfg"));
            dialog->setNameFilter(QStringLiteral("NORV configuration (*.cfg)"));
        }
    }
    dialog->open();
    const int code = co_await qCoro(dialog.data(), &QDialog::finished);
    std::optional<std::filesystem::path> chosen;
    if (dialog && code == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
        chosen = std::filesystem::path(dialog->selectedFiles().front().toStdString());
    }
    if (dialog) dialog->deleteLater();
    co_return chosen;
}

}  // namespace pole::ui

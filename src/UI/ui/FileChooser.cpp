#include "UI/ui/FileChooser.h"

#include "UI/WidgetRules.h"
#include "UI/ui/FocusReturn.h"
#include "UI/ui/Widgets.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>

#include <climits>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace pole::ui {
namespace {

// An interface of nothing, registered only to learn the newest id.
class IdMarker final : public QAccessibleInterface {
public:
    bool isValid() const override { return false; }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text) const override { return {}; }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::NoRole; }
    QAccessible::State state() const override { return {}; }
};

// Qt 6.4's interface of a tree view makes a new interface for a cell on
// every read and keeps none of them: the accessibility cache holds them,
// each with an index of the view's model, until the application ends.
// Deletes every interface of the dialog's item views: first each view's own
// (it deletes the cells it keeps), then the cells and header cells left, the
// interfaces of no object whose parent is one of the views. The cache hands
// out ids in turn from INT_MAX + 1.
void forgetAccessibleCells(const QFileDialog& dialog) {
    const QList<QAbstractItemView*> views = dialog.findChildren<QAbstractItemView*>();
    for (QAbstractItemView* view : views) {
        if (QAccessibleInterface* own = QAccessible::queryAccessibleInterface(view))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(own));
    }
    const QAccessible::Id newest = QAccessible::registerAccessibleInterface(new IdMarker);
    QAccessible::deleteAccessibleInterface(newest);
    std::vector<QAccessible::Id> cells;
    for (QAccessible::Id id = QAccessible::Id(INT_MAX) + 1; id < newest; ++id) {
        QAccessibleInterface* cell = QAccessible::accessibleInterface(id);
        if (!cell || cell->object()) continue;
        const QAccessibleInterface* parent = cell->parent();
        if (parent && views.contains(parent->object())) cells.push_back(id);
    }
    for (QAccessible::Id id : cells) QAccessible::deleteAccessibleInterface(id);
}

// Holds the dialog's file model past the dialog: base classes go in the
// reverse of their order, so the model goes after the dialog and its views,
// and after every index of it they hold.
struct ModelAfterDialog {
    std::unique_ptr<QFileSystemModel> model;
};

// The file dialog that stays inside the program's window and takes its file
// model and the interfaces of its rows away with it.
class ChooserDialog final : private ModelAfterDialog, public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    ~ChooserDialog() override {
        forgetAccessibleCells(*this);
        if (auto* files = findChild<QFileSystemModel*>(QString(), Qt::FindDirectChildrenOnly)) {
            files->setParent(nullptr);
            model.reset(files);
        }
    }

protected:
    // A file to open must be a file: a pipe, a device or a link that leads
    // nowhere is refused here, in words, and the dialog stays open. Folders
    // and names that do not exist go on to the dialog's own handling.
    void accept() override {
        const QStringList picked = selectedFiles();
        if (fileMode() == QFileDialog::ExistingFile && picked.size() == 1) {
            const std::filesystem::path path(picked.front().toStdString());
            std::error_code error;
            const auto target = std::filesystem::status(path, error).type();
            const bool present = std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
            if (present && target != std::filesystem::file_type::regular &&
                target != std::filesystem::file_type::directory) {
                auto* refusal = new QMessageBox(QMessageBox::Warning, windowTitle(),
                                                QString::fromStdString(path.filename().string()) +
                                                    QStringLiteral(" is not a file. Choose a file."),
                                                QMessageBox::Ok, this);
                refusal->setAttribute(Qt::WA_DeleteOnClose);
                refusal->open();
                return;
            }
        }
        QFileDialog::accept();
    }

    // A popup still open (the name box's completion list, when Return took
    // its entry) outlives the dialog's window, and while one is open the
    // application ignores the program's window taking the keys back: the
    // window would get them with nothing focused.
    void done(int result) override {
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        QFileDialog::done(result);
    }

    void showEvent(QShowEvent* event) override {
        QFileDialog::showEvent(event);
        // A window manager places and frames a new window when it maps it:
        // the dialog goes back inside the program's window then, and
        // whenever that window changes size or place.
        if (QWindow* shown = windowHandle()) shown->installEventFilter(this);
        if (QWidget* program = programWindow()) program->installEventFilter(this);
        place();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        const bool mapped = watched == windowHandle() && (type == QEvent::Expose || type == QEvent::Move);
        const bool moved = watched == programWindow() && (type == QEvent::Resize || type == QEvent::Move);
        if ((mapped || moved) && isVisible()) {
            QMetaObject::invokeMethod(this, [this] { place(); }, Qt::QueuedConnection);
        }
        return QFileDialog::eventFilter(watched, event);
    }

private:
    QWidget* programWindow() const { return parentWidget() ? parentWidget()->window() : nullptr; }

    void place() {
        if (QWidget* program = programWindow(); program && isVisible()) fitInWindow(*this, *program);
    }
};

// Sized for a finger, and no wider or taller than the window it belongs to:
// in a narrow window the places bar and the view switches go and files are
// listed by name.
void fitToWindow(QFileDialog& dialog, QWidget* owner) {
    // A file list shows that it has the focus when it has no rows too.
    dialog.setStyleSheet(QStringLiteral("QPushButton, QToolButton, QComboBox, QLineEdit { min-height: %1px; }"
                                        "QAbstractItemView:focus { border: 2px solid #0067C0; }")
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
            // The list keeps the least width it measured for its longest
            // entry (a long file type): its own minimum overrides that.
            list->setMinimumWidth(list->sizeHint().width());
        }
        dialog.setViewMode(QFileDialog::List);
    }
    dialog.resize(dialog.sizeHint().expandedTo(QSize(480, 480)).boundedTo(area.size()));
}

// Tab in reading order: the folder row, the files, the name, the buttons
// beside it, then the file type under it (the dialog's own order leaves the
// buttons for last). The button box hands its focus to a button.
void readingTabOrder(QFileDialog& dialog) {
    std::vector<QWidget*> order;
    for (const char* name : {"lookInCombo", "backButton", "forwardButton", "toParentButton", "newFolderButton",
                             "listModeButton", "detailModeButton", "sidebar", "listView", "treeView", "fileNameEdit"}) {
        if (auto* part = dialog.findChild<QWidget*>(QLatin1String(name))) order.push_back(part);
    }
    // The places bar stands left of the files: a screen reader reads it first too.
    if (auto* places = dialog.findChild<QWidget*>(QStringLiteral("sidebar"))) places->lower();
    auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    auto* type = dialog.findChild<QWidget*>(QStringLiteral("fileTypeCombo"));
    if (!box || !type || order.size() < 2) return;
    box->setFocusProxy(nullptr);
    box->setFocusPolicy(Qt::NoFocus);
    for (QAbstractButton* button : box->buttons()) order.push_back(button);
    order.push_back(type);
    for (std::size_t index = 1; index < order.size(); ++index) QWidget::setTabOrder(order[index - 1], order[index]);
}

class DialogFileChooser final : public FileChooser {
protected:
    QCoro::Task<std::optional<std::filesystem::path>> show(QWidget* owner, FileRequest request) override {
        QPointer<QFileDialog> dialog = new ChooserDialog(owner);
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
        readingTabOrder(*dialog);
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

QCoro::Task<std::optional<std::filesystem::path>> FileChooser::choose(QWidget* owner, FileRequest request) {
    const FocusReturn opener(owner);
    std::optional<std::filesystem::path> chosen;
    try {
        chosen = co_await show(owner, std::move(request));
    } catch (...) {
        opener.giveBack();
        throw;
    }
    opener.giveBack();
    co_return chosen;
}

std::shared_ptr<FileChooser> dialogFileChooser() {
    return std::make_shared<DialogFileChooser>();
}

}  // namespace pole::ui

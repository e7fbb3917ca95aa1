#include "App/ui/FileScreen.h"

#include "App/ui/FileRoom.h"
#include "App/ui/ScreenContext.h"
#include "Configuration/Folders.h"
#include "UI/Detached.h"
#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QLayout>

#include <functional>

namespace pole {
namespace {

namespace fs = std::filesystem;

// An image button with its caption under it; a click runs the action.
QWidget* fileButton(const fs::path& image, const QString& name, const QString& caption, std::function<void()> action,
                    bool enabled = true) {
    ui::GraphicButton* button = ui::graphicButton(image, name, 96);
    button->setEnabled(enabled);
    QObject::connect(button, &QPushButton::clicked, button, reporting(std::move(action)));
    return ui::withNote(button, caption, false);
}

// SYNC, and when it cannot be used, why: no sync server set up, or no
// stored login.
QWidget* syncButton(const fs::path& icons, ScreenActions& app) {
    const bool configured = app.isSyncConfigured();
    QWidget* cell = fileButton(icons / (configured ? "sync.png" : "sync inactive.png"), QStringLiteral("Sync data"),
                               QStringLiteral("SYNC"), [&app] { app.syncData(); }, configured);
    if (configured) return cell;
    const QString reason = app.hasSyncServer() ? QStringLiteral("Sign in with AUTHENTICATION first.")
                                               : QStringLiteral("Sync is not set up on this device.");
    QLabel* line = ui::wrappedText(reason);
    line->setAlignment(Qt::AlignHCenter);
    QFont font = line->font();
    font.setPixelSize(12);
    line->setFont(font);
    ui::append(cell, line);
    cell->findChild<ui::GraphicButton*>()->setAccessibleDescription(reason);
    return cell;
}

// Three equal columns whatever the number of cells.
QWidget* cellRow(std::initializer_list<QWidget*> cells) {
    QWidget* panel = ui::stackPanel(0, Qt::Horizontal);
    for (QWidget* cell : cells) ui::append(panel, cell);
    QWidget* columns = ui::columns(panel, {1, 1, 1}, 8);
    delete panel;
    return columns;
}

}  // namespace

void FileRoom::showFiles() {
    if (context_.mode() == Mode::Tablet) {
        context_.navigator().showTablet();
        return;
    }
    context_.screens().enter<FileScreen>(context_.screens().content(), context_.navigator(), context_.actions());
}

// The actions capture the navigator and the actions (the application),
// never the screen, which the screens they open release.
FileScreen::FileScreen(QWidget* content, ScreenNavigator& navigator, ScreenActions& actions) {
    const fs::path icons = assetsDirectory() / "icons" / "handheld" / "filescreen" / "optimized";
    // Started operations run up to their first wait inside the click.
    QWidget* first = cellRow({
        fileButton(icons / "pdf.png", QStringLiteral("PDF reports"), QStringLiteral("EXPORT PDF"),
                   [&actions] { actions.exportPdfReport(); }),
        fileButton(icons / "geopackage.png", QStringLiteral("Export GeoPackage"), QStringLiteral("EXPORT GPKG"),
                   [&actions] { actions.fileOperation(FileOperation::GeoPackage); }),
        fileButton(icons / "excel.png", QStringLiteral("Export Excel"), QStringLiteral("EXPORT EXCEL"),
                   [&actions] { actions.fileOperation(FileOperation::Excel); }),
    });
    first->layout()->setContentsMargins(0, 10, 0, 0);
    QWidget* second = cellRow({
        fileButton(icons / "access.png", QStringLiteral("Export Access"), QStringLiteral("EXPORT ACCESS"),
                   [&actions] { actions.fileOperation(FileOperation::Access); }),
        fileButton(icons / "time.png", QStringLiteral("Time Sheet"), QStringLiteral("TIME SHEET"),
                   [&navigator] { navigator.showTimesheet(); }),
    });
    QWidget* backup = fileButton(icons / "backup.png", QStringLiteral("Backup"), QStringLiteral("BACKUP"),
                                 [&actions] { actions.fileOperation(FileOperation::Backup); });
    QWidget* restore = fileButton(icons / "restore.png", QStringLiteral("Restore"), QStringLiteral("RESTORE"),
                                  [&actions] { actions.fileOperation(FileOperation::Restore); });
    QWidget* third = nullptr;
    if (actions.isSyncDisabled()) {
        third = cellRow({backup, restore});
    } else {
        third = cellRow({backup, restore, syncButton(icons, actions)});
    }
    const fs::path back = icons.parent_path().parent_path() / "optimized" / "back_001.png";
    QWidget* fourth = cellRow({
        fileButton(back, QStringLiteral("Back to Home"), QStringLiteral("BACK"),
                   [&navigator] { navigator.showHome(); }),
        new QWidget,
        fileButton(icons / "clear.png", QStringLiteral("Clear all records"), QStringLiteral("CLEAR ALL"),
                   [&actions] { actions.clearRecords(); }),
    });
    for (QWidget* each : {first, second, third, fourth}) ui::append(content, each);
}

FileScreen::~FileScreen() = default;

}  // namespace pole

/*
 * Builds the FILE screen as four rows of captioned image buttons, each wired to one of the calls
 * handed in. The helpers make a cell, the SYNC cell with its reason, and a row of three columns;
 * the constructor puts them together and appends the rows to the content panel. Whether SYNC
 * appears and can be used is asked while building, so a later change shows only when the screen is
 * built again.
 */
#include "App/ui/FileScreen.h"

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
    // The button is also the context of the connection, so the action is dropped together with the
    // button.
    QObject::connect(button, &QPushButton::clicked, button, reporting(std::move(action)));
    return ui::withNote(button, caption, false);
}

// SYNC, and when it cannot be used, why: no sync server set up, or no
// stored login.
QWidget* syncButton(const fs::path& icons, const FileScreenCalls& calls) {
    // Asked once, so that the image, the enabled state and the reason below always agree with each
    // other.
    const bool configured = calls.isSyncConfigured();
    QWidget* cell = fileButton(icons / (configured ? "sync.png" : "sync inactive.png"), QStringLiteral("Sync data"),
                               QStringLiteral("SYNC"), [syncData = calls.syncData] { syncData(); }, configured);
    if (configured) return cell;
    const QString reason = calls.hasSyncServer() ? QStringLiteral("Sign in with AUTHENTICATION first.")
                                               : QStringLiteral("Sync is not set up on this device.");
    QLabel* line = ui::wrappedText(reason);
    line->setAlignment(Qt::AlignHCenter);
    QFont font = line->font();
    font.setPixelSize(12);
    line->setFont(font);
    ui::append(cell, line);
    // fileButton returns the cell around the button, so the button is looked up inside it to give
    // the reason to screen readers as well.
    cell->findChild<ui::GraphicButton*>()->setAccessibleDescription(reason);
    return cell;
}

// Three equal columns whatever the number of cells.
QWidget* cellRow(std::initializer_list<QWidget*> cells) {
    // The panel only carries the cells to ui::columns and is deleted once they have moved out. The
    // three weights are fixed, so the two cells of the second row take a third of the width each
    // and leave the last third empty.
    QWidget* panel = ui::stackPanel(0, Qt::Horizontal);
    for (QWidget* cell : cells) ui::append(panel, cell);
    QWidget* columns = ui::columns(panel, {1, 1, 1}, 8);
    delete panel;
    return columns;
}

}  // namespace

// The buttons capture copies of the calls, never the screen, which the
// screens they open release.
FileScreen::FileScreen(QWidget* content, const FileScreenCalls& calls) {
    // The reference to the calls is used only while the constructor runs; the inner lambda, which
    // the button keeps, holds its own copy of the function and the kind.
    const auto operation = [&calls](FileOperation kind) {
        return [fileOperation = calls.fileOperation, kind] { fileOperation(kind); };
    };
    const fs::path icons = assetsDirectory() / "icons" / "handheld" / "filescreen" / "optimized";
    // Started operations run up to their first wait inside the click.
    QWidget* first = cellRow({
        fileButton(icons / "pdf.png", QStringLiteral("PDF reports"), QStringLiteral("EXPORT PDF"),
                   [exportPdfReport = calls.exportPdfReport] { exportPdfReport(); }),
        fileButton(icons / "geopackage.png", QStringLiteral("Export GeoPackage"), QStringLiteral("EXPORT GPKG"),
                   operation(FileOperation::GeoPackage)),
        fileButton(icons / "excel.png", QStringLiteral("Export Excel"), QStringLiteral("EXPORT EXCEL"),
                   operation(FileOperation::Excel)),
    });
    first->layout()->setContentsMargins(0, 10, 0, 0);
    QWidget* second = cellRow({
        fileButton(icons / "access.png", QStringLiteral("Export Access"), QStringLiteral("EXPORT ACCESS"),
                   operation(FileOperation::Access)),
        fileButton(icons / "time.png", QStringLiteral("Time Sheet"), QStringLiteral("TIME SHEET"),
                   calls.showTimesheet),
    });
    QWidget* backup = fileButton(icons / "backup.png", QStringLiteral("Backup"), QStringLiteral("BACKUP"),
                                 operation(FileOperation::Backup));
    QWidget* restore = fileButton(icons / "restore.png", QStringLiteral("Restore"), QStringLiteral("RESTORE"),
                                  operation(FileOperation::Restore));
    QWidget* third = nullptr;
    // With sync switched off the SYNC cell is not built at all, and its login and server questions
    // are not asked.
    if (calls.isSyncDisabled()) {
        third = cellRow({backup, restore});
    } else {
        third = cellRow({backup, restore, syncButton(icons, calls)});
    }
    // Two steps up from "handheld/filescreen/optimized" is "handheld", so the image comes from
    // "handheld/optimized", outside this screen's own folder.
    const fs::path back = icons.parent_path().parent_path() / "optimized" / "back_001.png";
    // The empty widget holds the middle column, which keeps CLEAR ALL in the third one, away from
    // BACK.
    QWidget* fourth = cellRow({
        fileButton(back, QStringLiteral("Back to Home"), QStringLiteral("BACK"),
                   calls.showHome),
        new QWidget,
        fileButton(icons / "clear.png", QStringLiteral("Clear all records"), QStringLiteral("CLEAR ALL"),
                   [clearRecords = calls.clearRecords] { clearRecords(); }),
    });
    for (QWidget* each : {first, second, third, fourth}) ui::append(content, each);
}

FileScreen::~FileScreen() = default;

}  // namespace pole

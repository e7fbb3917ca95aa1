/*
 * Exports the saved records as a PDF report. One dialog asks for layout and filter, the records
 * are loaded and filtered, a second dialog gives the target, and a worker thread writes the file.
 * The worker hands back either a result or an error text, and exceptions thrown outside it end in
 * the handler of exportPdfReport. The busy hold covers the worker's run but not the dialogs, and
 * whatever the main window owns may be gone after an await.
 */
#include "App/ui/AppServices.h"
#include "App/ui/Dialogs.h"
#include "App/ui/FileRoom.h"
#include "App/ui/MainWindow.h"
#include "App/ui/ScreenParts.h"
#include "Configuration/Folders.h"
#include "Platform/BackgroundJobs.h"
#include "Platform/CryptoThreadScope.h"
#include "Reports/ReportExport.h"
#include "Reports/ReportRecords.h"
#include "Reports/ui/SavePdfDialog.h"
#include "UI/BusyHold.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/VirtualKeyboard.h"
#include "UI/ui/Widgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QRadioButton>
#include <QtConcurrent/QtConcurrentRun>

#include <fmt/format.h>

#include <stdexcept>
#include <utility>
#include <variant>

namespace pole {

namespace {

namespace fs = std::filesystem;

const QString exportTitle = QStringLiteral("Export report");

// The answers of the first dialog, copied out of its controls so that they outlast it.
struct Choice {
    reports::Layout layout = reports::Layout::Legacy;
    bool rejectAndDangerOnly = false;
};

// The caption doubles as the accessible name, and the minimum height of 48 keeps the control large
// enough for a finger.
template <typename Control>
Control* touchControl(QWidget* panel, const QString& caption) {
    auto* control = new Control(caption);
    control->setAccessibleName(caption);
    control->setMinimumHeight(48);
    ui::append(panel, control);
    return control;
}

// "1 record", "2 records".
template <typename Number>
std::string counted(Number count, const char* word) {
    return fmt::format("{} {}{}", count, word, count == 1 ? "" : "s");
}

// Two records on one page with nothing cut give "2 records exported to 1 PDF page. 0 fields
// truncated to fit."; each message of the export follows on its own line.
std::string summaryOf(const reports::Result& result) {
    std::string summary = fmt::format("{} exported to {}. {} truncated to fit.", counted(result.recordCount, "record"),
                                      counted(result.pageCount, "PDF page"), counted(result.truncatedFields, "field"));
    for (const auto& message : result.messages) summary += "\n" + message;
    return summary;
}

// Tells whether the target is one of the report templates. Paths are compared in canonical form,
// so a detour through ".." or a link is seen through; the weak form is needed because the target
// usually does not exist yet.
bool isTemplate(const fs::path& target) {
    const fs::path chosen = fs::weakly_canonical(target);
    const fs::path reports = assetsDirectory() / "reports";
    for (const char* name : {"Fenwold-Pole-Inspection-Report.pdf", "WRZN-Pole-Inspection-Report.pdf"}) {
        const fs::path file = fs::weakly_canonical(reports / name);
        if (chosen == file) return true;
        // A folder that ignores letter case finds the template under another spelling.
        std::error_code error;
        // The overload with an error code gives false instead of throwing when the files cannot be
        // compared, as with a target still to be created.
        if (fs::equivalent(chosen, file, error)) return true;
    }
    return false;
}

using ReportOutcome = std::variant<reports::Result, std::string>;

// Runs the export on a worker thread; its failure comes back as the message.
QCoro::Task<ReportOutcome> exportOnPool(fs::path target, fs::path background, std::vector<Inspection> records,
                                  reports::Layout layout) {
    // Named, not a temporary of the co_await expression, which g++ 12 destroys twice.
    QFuture<ReportOutcome> work = QtConcurrent::run(
        &platform::backgroundJobs(),
        [target = std::move(target), background = std::move(background), records = std::move(records),
         layout]() mutable -> ReportOutcome {
            // The temporary file's name is random.
            const platform::CryptoThreadScope crypto;
            // Caught on the worker so that the future carries a plain text; the caller tells
            // success from failure by the variant's type, without a try of its own around the
            // await.
            try {
                return reports::exportPdf(target, background, std::move(records), layout);
            } catch (const std::exception& error) {
                return std::string(error.what());
            }
        });
    co_return co_await work;
}

}  // namespace

// Without an open database the list is empty, which the PDF export then treats like a database
// with no records.
std::vector<Inspection> FileRoom::loadExportInspections() {
    if (!parts_.database.get()) return {};
    return parts_.database.get()->searchInspections("");
}

Detached FileRoom::exportPdfReport() {
    const Parts parts = parts_;
    std::string failure;
    // Declared outside the try, as the failure text is, so that the code after the handler can
    // still give the hold back and report what went wrong.
    BusyHold busy;
    try {
        if (parts.busy.busy() || parts.dialogs.dialogOpen()) {
            co_await parts.dialogs.showMessage(exportTitle,
                                               QStringLiteral("Wait for the current operation to finish."));
            co_return;
        }
        if (parts.dialogs.keyboard()) parts.dialogs.keyboard()->hide();

        ui::ScopedDialog dialog(parts.dialogs.window());
        dialog->setTitle(QStringLiteral("Export PDF Records"));
        dialog->setPrimaryButtonText(QStringLiteral("Continue"));
        dialog->setCloseButtonText(QStringLiteral("Cancel"));
        QWidget* panel = ui::stackPanel(16);
        // The two layouts as one named group: the arrow keys move between them.
        QWidget* layouts = ui::stackPanel(16);
        layouts->setAccessibleName(QStringLiteral("Report layout"));
        ui::append(panel, layouts);
        auto* legacy = touchControl<ui::RowRadioButton>(layouts, QStringLiteral("Legacy"));
        auto* partial = touchControl<ui::RowRadioButton>(layouts, QStringLiteral("w/ PARTIAL"));
        auto* group = new QButtonGroup(panel);
        group->setObjectName(QStringLiteral("ExportReportLayout"));
        group->addButton(legacy);
        group->addButton(partial);
        (parts.inForce.settings().reportLayout == "WRZN" ? partial : legacy)->setChecked(true);
        auto* reject = touchControl<ui::RowCheckBox>(panel, QStringLiteral("Reject"));
        // There are two ways to say yes: the primary button answers Primary, while the graphic
        // button of the handheld form sets this flag. Elsewhere the flag stays false and the
        // answer alone decides.
        std::shared_ptr<bool> confirmed = std::make_shared<bool>(false);
        if (parts.inForce.mode() == Mode::Handheld) {
            const fs::path icon = assetsDirectory() / "icons" / "handheld" / "settingsscreen" / "optimized" / "start.png";
            confirmed =
                parts.dialogs.graphicalConfirmation(*dialog, panel, icon, QStringLiteral("Start PDF export"), {});
        } else {
            dialog->setContent(panel);
        }
        const ui::ContentDialogResult answer = co_await parts.dialogs.showDialog(*dialog);
        // The main window owns the dialog and can be released during the await. The radio buttons
        // and the check box go with the dialog, so they must not be read then.
        if (!dialog) co_return;
        // Read before the reset below, which destroys the controls.
        const Choice choice{partial->isChecked() ? reports::Layout::Wrzn : reports::Layout::Legacy,
                            reject->isChecked()};
        dialog.reset();
        if (answer != ui::ContentDialogResult::Primary && !*confirmed) co_return;

        std::vector<Inspection> records = loadExportInspections();
        // The filter works like std::remove_if: it gives the end of the records to keep, and erase
        // cuts off the rest. Doing this before the file dialog spares the person from naming a
        // file for an empty report.
        records.erase(reports::filterReportRecords(records.begin(), records.end(), choice.rejectAndDangerOnly),
                      records.end());
        if (records.empty()) {
            co_await parts.dialogs.showMessage(
                exportTitle, choice.rejectAndDangerOnly
                                 ? QStringLiteral("There are no saved REJECT or DANGER records to export.")
                                 : QStringLiteral("There are no saved inspection records to export."));
            co_return;
        }

        if (parts.dialogs.keyboard()) parts.dialogs.keyboard()->hide();
        const std::optional<fs::path> target =
            co_await ui::savePdfDialog(*parts.services.fileChooser, parts.dialogs.window(),
                                       QStringLiteral("Pole inspection report.pdf"),
                                       QStringLiteral("Save inspection report"));
        if (!target) co_return;
        // Refused before any work starts, since the export would otherwise write over the
        // template.
        if (isTemplate(*target)) {
            co_await parts.dialogs.showMessage(exportTitle,
                                         QStringLiteral("Choose a filename other than the report template."));
            co_return;
        }

        // Held from here until the worker is done, so that other operations asking the same busy
        // state wait. It is released before the result is shown, because that message stays up
        // until the person closes it.
        busy = parts.busy.hold();
        parts.status.write(QStringLiteral("Creating PDF report..."));
        const fs::path background = assetsDirectory() / "reports" /
                                    (choice.layout == reports::Layout::Wrzn ? "report-background-wrzn.png"
                                                                            : "report-background-legacy.png");
        const ReportOutcome outcome = co_await exportOnPool(*target, background, std::move(records), choice.layout);
        busy.release();

        // A failure inside the worker arrives here as text; one thrown by the steps around it
        // takes the handler below.
        if (const auto* message = std::get_if<std::string>(&outcome)) {
            co_await parts.dialogs.showMessage(QStringLiteral("Report export failed"), ui::toQString(*message));
            co_return;
        }
        const QString summary = ui::toQString(summaryOf(std::get<reports::Result>(outcome)));
        parts.status.write(summary);
        co_await parts.dialogs.showMessage(QStringLiteral("Report saved"),
                                     summary + QStringLiteral("\n") + QString::fromStdString(target->string()));
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (failure.empty()) co_return;
    busy.release();
    parts.status.write(QStringLiteral("Report export failed: ") + ui::toQString(failure));
    // Not awaited: the message runs on its own and this coroutine ends.
    parts.dialogs.notify(QStringLiteral("Report export failed"), ui::toQString(failure));
}

}  // namespace pole

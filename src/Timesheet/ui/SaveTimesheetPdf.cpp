/*
 * Runs the timesheet export as one coroutine: ask for a file, check it, write the PDF on a
 * background thread, then report the page count or the error. The application is held busy just
 * for the write and is let go before a notice appears. An error during the write comes back as a
 * value in PdfOutcome, while one thrown before it lands in the coroutine's own handler.
 */
#include "Timesheet/ui/SaveTimesheetPdf.h"

#include "Platform/BackgroundJobs.h"
#include "Platform/CryptoThreadScope.h"
#include "Reports/ui/SavePdfDialog.h"
#include "Timesheet/TimesheetPdf.h"
#include "Timesheet/ui/TimesheetWidgets.h"
#include "UI/ui/Widgets.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include <string>
#include <variant>

namespace pole::ui {

namespace {

using PdfOutcome = std::variant<std::size_t, std::string>;

PdfOutcome writeOnPool(std::filesystem::path target, std::filesystem::path logo, timesheet::Sheet sheet) {
    // Lives on the pool thread that runs this call and stays in force until writePdf has returned
    // or thrown.
    const platform::CryptoThreadScope crypto;
    try {
        return timesheet::writePdf(target, logo, sheet);
    } catch (const std::exception& error) {
        // The text is copied out because the exception does not outlive the handler.
        return std::string(error.what());
    }
}

// Shown without waiting, as the failures before the write are.
Detached notifyFailure(DialogPresenter presenter, QPointer<QWidget> window, QString text) {
    co_await showTimesheetNotice(std::move(presenter), std::move(window), QStringLiteral("Timesheet export failed"),
                                 std::move(text));
}

}  // namespace

Detached saveTimesheetPdf(TimesheetPdfContext context, timesheet::Sheet sheet) {
    if (context.blocked && context.blocked()) co_return;
    std::string failure;
    BusyHold busy;
    try {
        if (context.hideKeyboard) context.hideKeyboard();
        const std::optional<std::filesystem::path> target = co_await savePdfDialog(
            *context.chooser, context.window, QStringLiteral("Timesheet.pdf"), QStringLiteral("Save timesheet"));
        // No target means the dialog was left without a choice, which ends the export without a
        // notice.
        if (!target) co_return;
        // The call gives no result to test, so a refusal has to arrive as an exception, which the
        // handler below turns into a notice.
        timesheet::checkPdfTarget(*target, context.databaseFile, context.settingsFile, context.programFolder);
        const std::filesystem::path logo = context.programFolder / "fenwoldLogo_Color.png";

        if (context.holdBusy) busy = context.holdBusy();
        // The worker gets its own copies of the paths and takes over the sheet, so it shares no
        // data with this coroutine while it runs.
        QFuture<PdfOutcome> writing =
            QtConcurrent::run(&platform::backgroundJobs(), writeOnPool, *target, logo, std::move(sheet));
        const PdfOutcome outcome = co_await qCoro(writing).waitForFinished();
        busy.release();

        if (const auto* message = std::get_if<std::string>(&outcome)) {
            co_await showTimesheetNotice(context.presenter, context.window, QStringLiteral("Timesheet export failed"),
                                         toQString(*message));
            co_return;
        }
        co_await showTimesheetNotice(context.presenter, context.window, QStringLiteral("Timesheet saved"),
                                     QString::number(std::get<std::size_t>(outcome)) +
                                         QStringLiteral(" page(s) saved.\n") + QString::fromStdString(target->string()));
        co_return;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // Also reached when no hold was taken, for instance when checkPdfTarget throws before holdBusy
    // runs, so releasing an empty hold must stay harmless.
    busy.release();
    notifyFailure(context.presenter, context.window, toQString(failure));
}

}  // namespace pole::ui

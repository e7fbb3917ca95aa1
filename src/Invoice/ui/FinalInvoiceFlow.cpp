/*
 * Turns the designer's current preview into a saved PDF, as a coroutine whose state lives in the
 * shared designer. The preview is first recalculated from the records; if the two differ, the run
 * ends after a dialog that can put the fresh result in its place. Otherwise a draft is drawn on a
 * worker thread inside the data folder, the user picks a target, and the draft is copied there.
 * Recording comes after the copy, and runId remembers it for later saves of the same preview.
 * Exceptions from these steps end in generateInvoice, which passes their text to the message
 * callback.
 */
#include "Invoice/ui/FinalInvoiceFlow.h"

#include "Configuration/Files.h"
#include "Invoice/FinalInvoice.h"
#include "Invoice/InvoicePdf.h"
#include "Platform/BackgroundJobs.h"
#include "Platform/FolderSweep.h"
#include "Records/Leftovers.h"
#include "Reports/ui/SavePdfDialog.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <QLabel>
#include <QVBoxLayout>

namespace pole::ui {

namespace {

// A dialog whose content is one wrapped text of size 16.
QCoro::Task<ContentDialogResult> showText(FinalInvoiceDesigner& designer, const QString& title, const QString& text,
                                          const QString& primary, const QString& close) {
    ScopedDialog dialog(designer.window);
    dialog->setTitle(title);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* line = label(content, text, 16);
    line->setAccessibleDescription(text);
    dialog->setContent(content);
    dialog->setPrimaryButtonText(primary);
    dialog->setCloseButtonText(close);
    co_return co_await designer.presenter(*dialog);
}

// Holds the designer busy and enables the panel again on every way out.
class DrawingBusy {
public:
    explicit DrawingBusy(FinalInvoiceDesigner& designer) : designer_(designer), busy_(designer.busy.hold()) {
        if (designer_.content) designer_.content->setEnabled(false);
    }
    ~DrawingBusy() {
        // The panel may be destroyed while the coroutine is suspended; the QPointer then reads as
        // null and there is nothing to enable.
        if (designer_.content) designer_.content->setEnabled(true);
    }
    DrawingBusy(const DrawingBusy&) = delete;
    DrawingBusy& operator=(const DrawingBusy&) = delete;

private:
    FinalInvoiceDesigner& designer_;
    BusyHold busy_;
};

// Removes a temporary file and its companions when the run ends.
class Leftover {
public:
    explicit Leftover(std::filesystem::path path) : path_(std::move(path)) {}
    ~Leftover() { removeFileAndSidecars(path_); }
    // A copy would remove the file while the other object still points to it.
    Leftover(const Leftover&) = delete;
    Leftover& operator=(const Leftover&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The preview must hold a value on entry, which generateInvoice checks. Cancelling returns
// normally; failures leave as exceptions.
QCoro::Task<> generate(FinalInvoiceDesigner& designer) {
    // The run's own preview, not copied: a run of many records holds much,
    // and only the refresh below replaces it, on the way out.
    const invoice::Calculation& preview = *designer.preview;
    {
        // Held only until it is found the same as the preview.
        invoice::Calculation fresh = invoice::recalculatePreview(preview, designer.forEachRecord);
        if (!invoice::sameInvoiceRun(preview, fresh)) {
            const ContentDialogResult answer =
                co_await showText(designer, toQString(std::string(invoice::inspectionDataChangedTitle)),
                                  toQString(std::string(invoice::inspectionDataChangedText)),
                                  QStringLiteral("Refresh"), QStringLiteral("Cancel"));
            if (answer == ContentDialogResult::Primary) {
                designer.preview = std::move(fresh);
                // The old id belongs to the replaced preview. Clearing it lets the next save
                // record the new one.
                designer.runId.clear();
                if (designer.showPreview) designer.showPreview();
            }
            co_return;
        }
    }

    // Drafts of runs killed on the way go; this run's stays while it is held.
    platform::sweepFolder(designer.dataFolder, isFinalInvoiceDraftName);
    // Declared before the draft, so the hold is released only after the draft has been removed.
    const platform::FolderHold hold(designer.dataFolder);
    const Leftover drawn(invoice::finalInvoiceDraftPath(designer.dataFolder));
    // One copy serves both the drawing and recordRun, so they agree even if the designer's
    // background changes during a suspension.
    const std::optional<invoice::BackgroundAsset> background = designer.background;
    std::optional<std::string> failure;
    {
        const DrawingBusy busy(designer);
        failure = co_await QtConcurrent::run(&platform::backgroundJobs(), invoice::writeInvoicePdfOnPool, drawn.path(),
                                             preview, background);
    }
    // The worker hands its failure back as text. Throwing after the inner scope means the panel is
    // already enabled when the message appears.
    if (failure) throw std::runtime_error(*failure);

    const std::optional<std::filesystem::path> target = co_await savePdfDialog(
        *designer.chooser, designer.window, QStringLiteral("Invoice.pdf"), QStringLiteral("Save invoice"));
    // No file chosen: nothing is recorded, and the draft goes with its Leftover.
    if (!target) co_return;
    invoice::checkInvoiceTarget(*target, designer.databaseFile, designer.settingsFile, designer.programFolder);
    invoice::saveInvoiceCopy(drawn.path(), *target);

    std::optional<std::string> historyFailure;
    if (designer.runId.empty()) {
        try {
            designer.runId = designer.recordRun(preview, background);
        } catch (const std::exception& error) {
            // The PDF is already saved, so this failure only joins the confirmation text. runId
            // stays empty, and the next save tries to record again.
            historyFailure = error.what();
        }
    }
    co_await showText(designer, QStringLiteral("Invoice saved"),
                      toQString(invoice::invoiceSavedText(*target, preview.total, historyFailure)), QString(),
                      QStringLiteral("Dismiss"));
}

}  // namespace

// Taking the shared_ptr by value keeps the designer alive across the suspensions.
QCoro::Task<> generateInvoice(std::shared_ptr<FinalInvoiceDesigner> designer) {
    if (!designer->preview || designer->busy.busy()) co_return;
    std::string failure;
    try {
        co_await generate(*designer);
        co_return;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (designer->message) designer->message(failure);
}

}  // namespace pole::ui

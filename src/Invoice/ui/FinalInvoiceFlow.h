#pragma once

#include "Invoice/BackgroundAsset.h"
#include "Invoice/Calculation.h"
#include "Records/Inspection.h"
#include "UI/BusyHold.h"
#include "UI/ui/DialogPresenter.h"
#include "UI/ui/FileChooser.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pole::ui {

// What the invoice designer lends the final invoice: its window, panel,
// presenter and folders, and its preview state, which the run reads and
// changes on the UI thread.
struct FinalInvoiceDesigner {
    QPointer<QWidget> window;   // owner of the Save As dialog
    QPointer<QWidget> content;  // disabled while the PDF is drawn
    DialogPresenter presenter;
    std::shared_ptr<FileChooser> chooser;
    std::filesystem::path dataFolder;
    std::filesystem::path programFolder;
    std::filesystem::path settingsFile;
    std::filesystem::path databaseFile;
    // Every saved record, newest id first, one at a time.
    invoice::RecordSource forEachRecord;
    // Records the run in the database and answers its id.
    std::function<std::string(const invoice::Calculation&, const std::optional<invoice::BackgroundAsset>&)> recordRun;
    // Rebuilds the preview screen after the preview was replaced.
    std::function<void()> showPreview;
    // The designer's message dialog.
    std::function<void(const std::string&)> message;

    std::optional<invoice::Calculation> preview;
    std::optional<invoice::BackgroundAsset> background;
    std::string runId;  // of the run recorded for this preview
    BusyCount busy;  // the final invoice is being drawn
};

// The final invoice from the designer's preview: refuses a preview of an
// unpublished design, stops with "Inspection data changed" when the saved
// records no longer give the previewed invoice (offering to refresh it),
// draws the PDF on a worker thread, asks where to save it, refuses the
// application's own files, replaces the chosen file in one step, records
// the run once per preview and confirms with the path and the total.
// Failures go to the designer's message dialog; nothing escapes.
QCoro::Task<> generateInvoice(std::shared_ptr<FinalInvoiceDesigner> designer);

}  // namespace pole::ui

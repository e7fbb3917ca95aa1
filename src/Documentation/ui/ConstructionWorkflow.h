#pragma once

#include "Documentation/DrawingImage.h"
#include "Platform/DocumentOpener.h"
#include "Records/ConstructionEntry.h"
#include "UI/Detached.h"
#include "UI/ui/DialogPresenter.h"
#include "UI/ui/ScopedDialog.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QWidget;

namespace pole::ui {

class ContentDialog;
class DrawingPicture;

// Reads a drawing without blocking the UI thread; throws std::exception
// with the reason when it cannot.
using DrawingLoader = std::function<QCoro::Task<QImage>(std::filesystem::path file)>;

// readDrawingImage on a worker thread.
QCoro::Task<QImage> loadDrawingInBackground(std::filesystem::path file);

// The construction-code dialogs of one edit of a record's selection. The
// main dialog is shown again and again until the selection is saved or the
// crew leaves; the other dialogs branch from it. Made with
// std::make_shared and kept alive by whoever awaits run(). UI thread only.
class ConstructionWorkflow {
public:
    // Writes an entry into the record and stores it; true when stored. It
    // reports its own failures and does not throw for a refusal.
    using SaveCallback = std::function<bool(const ConstructionEntry&)>;

    // Results of the main dialog.
    enum MainResult : int {
        Cancelled = 0,
        Accepted = 1,
        ManualEntry = 2,
        Drawings = 3,
        FamilyA = 4,
        FamilyB = 5,
        FamilyC = 6,
    };

    // The page state of one open drawings viewer, shared by its handlers
    // and its picture loads. A load applies its result only while the
    // viewer is open and `generation` is still the one it began with.
    struct Viewer {
        std::vector<std::filesystem::path> drawings;
        std::size_t index = 0;
        std::int32_t generation = 0;
        bool open = true;
        bool pictureShown = false;
    };

    // `owner` is the main window every dialog belongs to; `assetsFolder`
    // holds "constructions" and "help-tooltip.svg"; `opener` opens the
    // reference document; `loadDrawing` reads the viewer's drawings.
    ConstructionWorkflow(QWidget* owner, std::filesystem::path assetsFolder, ConstructionEntry entry,
                         DialogPresenter presenter, SaveCallback save, bool tabletLayout,
                         std::shared_ptr<platform::DocumentOpener> opener,
                         DrawingLoader loadDrawing = loadDrawingInBackground);

    // True when the selection was saved, false when the crew left without
    // saving. Failures of the dialogs propagate.
    QCoro::Task<bool> run();

private:
    // "Construction Codes": one of MainResult.
    QCoro::Task<int> mainDialog();
    // "Manual Entry": true when the typed text was saved.
    QCoro::Task<bool> manualDialog();
    // "<L> Construction": the digit chosen (1-9), or 0.
    QCoro::Task<int> familyDialog(char family);
    // "Construction Drawings": the chosen drawing's stem, "#advanced" for
    // the reference document, or empty.
    QCoro::Task<std::string> helpDialog();
    // The help icon at the main dialog's title; the caller connects it.
    QPushButton* additionalInformation() const;
    // Opens the construction reference document; a failure goes to `message`.
    void openReference();

    // An empty dialog of the owner with a title and no standard buttons.
    ScopedDialog<> makeDialog(const QString& title) const;
    // One row sharing its width equally among the elements, spacing 8.
    static QWidget* itemPanel(std::initializer_list<QWidget*> elements);

    QPointer<QWidget> owner_;
    std::filesystem::path assetsFolder_;
    ConstructionEntry entry_;
    DialogPresenter presenter_;
    SaveCallback save_;
    std::string message_;  // shown by every later main dialog
    // Tablet: a manual text box in the main dialog instead of "Manual Entry".
    bool tabletLayout_;
    std::shared_ptr<platform::DocumentOpener> opener_;
    DrawingLoader loadDrawing_;
};

// Loads `file` and shows it in the picture, or
// "Drawing unavailable: " and the reason in the message line; does nothing
// once the viewer has closed or moved to another page.
Detached loadDrawingImage(QPointer<DrawingPicture> picture, QPointer<QLabel> messageLine,
                          std::shared_ptr<ConstructionWorkflow::Viewer> viewer, std::filesystem::path file,
                          std::int32_t generation, DrawingLoader loadDrawing);

// The reference document, inside "constructions" of the program folder.
inline constexpr const char* constructionReferenceName =
    "50-4-specifications-and-drawings-for-distribution-line-construction-Nov.-20-1986.pdf";

}  // namespace pole::ui

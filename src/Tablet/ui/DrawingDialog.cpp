/*
 * Lets the user draw on the record's groundline diagram and stores the result on COMMIT. The
 * canvas starts from a saved bitmap if a usable one exists, otherwise from the stored strokes and
 * the calculator's layer. While the dialog is open, `text` follows the strokes and `cleared`
 * remembers a clearing; the record is not changed until the dialog has closed. What is stored
 * depends on both: a new bitmap for strokes over a saved one, stroke text in the other cases.
 */
#include "Tablet/ui/DrawingDialog.h"

#include "Calculator/CrossSection.h"
#include "Documentation/DrawingRaster.h"
#include "Documentation/StrokeText.h"
#include "Documentation/ui/Drawing.h"
#include "Documentation/ui/RecordDrawing.h"
#include "Records/MediaPaths.h"
#include "Tablet/WorkspaceModel.h"
#include "UI/Detached.h"
#include "UI/ui/Widgets.h"

#include <QBoxLayout>
#include <QPushButton>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace pole::ui {
namespace {

constexpr float normalBrush = 35;
constexpr float largerBrush = 70;

// "Clear drawing": asks first when the calculator diagram would go too.
Detached clearCanvas(std::weak_ptr<Drawing> canvas, std::shared_ptr<bool> cleared, bool ask,
                     QPointer<QWidget> dialog) {
    // The question suspends this coroutine while the drawing dialog stays open behind it. A
    // refusal leaves the canvas and `cleared` as they were.
    if (ask) {
        if (!dialog || !co_await confirmClearDrawing(dialog, showContentDialog)) co_return;
    }
    // Locked after the question, since the drawing dialog may have ended meanwhile and taken the
    // canvas with it.
    const auto drawing = canvas.lock();
    if (!drawing) co_return;
    drawing->clear();
    *cleared = true;
}

}  // namespace

DrawingDialog::DrawingDialog(EditorHost host, std::weak_ptr<WorkspaceModel> model, std::filesystem::path dataFolder)
    : host_(std::move(host)), model_(std::move(model)), dataFolder_(std::move(dataFolder)) {}

// Holds the model by a strong pointer until it ends, so `record` and the later writes stay valid
// across the wait.
QCoro::Task<> DrawingDialog::run() {
    const std::shared_ptr<WorkspaceModel> model = model_.lock();
    if (!model) co_return;
    const Inspection& record = model->record();
    std::string strokes = inspectionFieldText(record, "drawing_strokes");
    decay::Layer layer = decay::calculatorLayer(record);
    std::filesystem::path background;
    // A changed drawing is newer than any saved bitmap.
    if (!model->drawingChanged()) {
        const std::string saved = inspectionFieldText(record, "drawing_path");
        if (!saved.empty()) {
            // Only bitmaps inside the media folder are read.
            if (const std::optional<std::filesystem::path> file = storedMediaFile(dataFolder_, saved)) {
                // The bitmap already shows the strokes and the layer.
                background = *file;
                strokes.clear();
                // An empty `background` later tells that no bitmap was used, so it is set only
                // together with clearing the strokes and the layer.
                layer.clear();
            } else if (strokes.empty() && layer.empty()) {
                // A missing bitmap is an error only when there is nothing else to show. With
                // strokes or a layer the editor goes on from those.
                throw std::runtime_error("The saved diagram bitmap is unavailable. Its record has not been changed.");
            }
        }
    }

    // Shared between the canvas's callback and this coroutine: it begins with the strokes loaded
    // above and holds the latest text when the dialog closes.
    auto text = std::make_shared<std::string>(strokes);
    auto cleared = std::make_shared<bool>(false);
    auto canvas = std::make_shared<Drawing>(
        strokes, [text](std::string changed) { *text = std::move(changed); }, std::move(layer), background);
    // The handlers of the widgets get a weak pointer; the canvas itself belongs to this coroutine.
    const std::weak_ptr<Drawing> weakCanvas = canvas;

    QWidget* panel = stackPanel(10);
    QWidget* area = canvas->root();
    const int windowHeight = host_.window ? host_.window->height() : 0;
    // The square leaves 260 for the rest of the dialog and stays between 180 and 480. A window 600
    // high gives 340, one 1000 high gives 480, and no window gives 180.
    const int side = std::max(std::min(windowHeight - 260, 480), 180);
    area->setFixedSize(side, side);
    panel->layout()->addWidget(area);
    panel->layout()->setAlignment(area, Qt::AlignHCenter);

    QWidget* tools = stackPanel();
    QWidget* brush = stackPanel(4);
    append(brush, wrappedText(QStringLiteral("Larger Brush")));
    QPushButton* larger = toggleSwitch(QStringLiteral("Larger Brush"), false);
    QObject::connect(larger, &QPushButton::toggled, larger, [weakCanvas](bool on) {
        if (const auto drawing = weakCanvas.lock()) drawing->setBrushWidth(on ? largerBrush : normalBrush);
    });
    append(brush, larger);
    append(tools, brush);
    auto* clear = new QPushButton(QStringLiteral("Clear drawing"));
    clear->setAccessibleName(clear->text());
    clear->setMinimumHeight(48);
    clear->setStyleSheet(QStringLiteral("QPushButton { background-color: #BE1E23; color: white; }"));
    const std::weak_ptr<WorkspaceModel> weak = model_;
    QObject::connect(clear, &QPushButton::clicked, clear, [clear, weak, weakCanvas, cleared] {
        const auto model = weak.lock();
        if (!model) return;
        // The question is needed only while the calculator's layer is still there; after one
        // clearing, further ones happen without asking.
        const bool withLayer = !*cleared && inspectionFieldText(model->record(), "calculator_layer") == "1";
        // Runs detached, so the click handler returns before the question is answered.
        clearCanvas(weakCanvas, cleared, withLayer, clear->window());
    });
    // The switch's header sits over it; the button lines up with the switch.
    QWidget* clearColumn = stackPanel();
    static_cast<QBoxLayout*>(clearColumn->layout())->addStretch(1);
    append(clearColumn, clear);
    append(tools, clearColumn);
    // `tools` only gathers the brush and the clear button, in this order, for `columns`, which
    // lays them out side by side with equal shares.
    append(panel, columns(tools, {1, 1}, 8));
    delete tools;

    const ContentDialogResult result = co_await host_.ask(QStringLiteral("Groundline drawing"), panel,
                                                          QStringLiteral("COMMIT"), {}, QStringLiteral("DISMISS"),
                                                          ContentDialogButton::None);
    // Released is checked after the wait, because the workspace may have gone while the dialog was
    // open. Any answer other than COMMIT leaves the record unchanged.
    if (host_.released() || result != ContentDialogResult::Primary) co_return;
    // Ends a stroke still in progress, so the text is complete.
    canvas->setBrushWidth(normalBrush);

    if (!background.empty() && !*cleared) {
        // No stroke was added, so the saved bitmap is still right and no new file is made.
        if (text->empty()) co_return;
        // Drawn over the saved bitmap: a new bitmap at once.
        const std::filesystem::path file = model->newDrawingFile("tablet-raster-edit.bmp");
        // The file is written before the record refers to it; if writing throws, the record keeps
        // its old bitmap.
        rasterizeDrawing(file, canvas->strokes(), canvas->layer(), canvas->background());
        model->setDrawingBitmap(file, *text);
        co_return;
    }
    // Reached without a saved bitmap, or after clearing one. The second argument tells the model
    // that the old content was discarded.
    model->setDrawing(*text, *cleared);
}

}  // namespace pole::ui

/*
 * Keeps one canvas open on the screen's current record and routes its saves and clears. A finished
 * stroke returns through the canvas's callback to saveDrawing, and save passes the text and the
 * canvas content to RecordDrawingSave and notes whether that failed. A clear takes the same path,
 * with droppingLayer_ telling the save that the calculator diagram goes too.
 */
#include "Documentation/ui/RecordDrawing.h"

#include "Documentation/ui/DialogOutcome.h"
#include "Documentation/ui/Drawing.h"
#include "Records/Inspection.h"
#include "UI/Detached.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QPointer>

#include <cstdint>
#include <utility>

namespace pole::ui {

QCoro::Task<bool> confirmClearDrawing(QWidget* window, DialogPresenter presenter) {
    ScopedDialog dialog(window);
    dialog->setTitle(QStringLiteral("Clear drawing?"));
    dialog->setContent(wrappedText(QStringLiteral(
        "Clear both the calculator diagram and manual marks? Eff Circ and disposition will remain unchanged.")));
    dialog->setPrimaryButtonText(QStringLiteral("Clear"));
    dialog->setCloseButtonText(QStringLiteral("Cancel"));
    dialog->setDefaultButton(ContentDialogButton::Close);
    const auto result = co_await presenter(*dialog);
    co_return result == ContentDialogResult::Primary;
}

// Static and given a copy of the host, so the coroutine holds no `this` while the question is
// open. Only self_ keeps the handle alive between calls, so lock() gives null once the
// RecordDrawing is gone.
Detached RecordDrawing::clearAfterQuestion(std::weak_ptr<RecordDrawing*> handle, DrawingHost host) {
    const std::int64_t recordId = host.current->id;
    const bool confirmed = co_await confirmClearDrawing(host.window, host.presenter);
    const auto self = handle.lock();
    // The order matters: `self` is tested before host.current is read again, since the record may
    // have gone together with the screen. A changed record or a closed canvas also ends the clear.
    if (!confirmed || !self || host.current->id != recordId || !(*self)->drawing()) co_return;
    (*self)->clearNow();
}

// save_ is built from host_, so host_ must stay declared before it.
RecordDrawing::RecordDrawing(DrawingHost host)
    : host_(std::move(host)),
      save_(*host_.current, host_.writes, host_.dataFolder,
            [status = host_.status](const std::string& text) {
                if (status) status(toQString(text));
            },
            host_.layerOf),
      self_(std::make_shared<RecordDrawing*>(this)) {}

// Defined here because the header only declares Drawing, and unique_ptr needs the complete type to
// delete it.
RecordDrawing::~RecordDrawing() = default;

Drawing& RecordDrawing::open(decay::Layer layer) {
    // Destroys the old canvas first; references from an earlier open() or drawing() dangle from
    // here on.
    drawing_.reset();
    drawing_ = std::make_unique<Drawing>(
        inspectionFieldText(*host_.current, "drawing_strokes"),
        [this](const std::string& text) { saveDrawing(text); }, std::move(layer), std::filesystem::path());
    return *drawing_;
}

void RecordDrawing::close() { drawing_.reset(); }

void RecordDrawing::saveDrawing(const std::string& strokesText) { save(strokesText, droppingLayer_); }

void RecordDrawing::save(const std::string& strokesText, bool layerDropped) {
    if (drawing_) {
        const DrawingContent canvas{drawing_->strokes(), drawing_->layer(), drawing_->background()};
        saveFailed_ = !save_.save(strokesText, &canvas, layerDropped);
    } else {
        saveFailed_ = !save_.save(strokesText, nullptr, layerDropped);
    }
    if (saveFailed_ && host_.saveFailed) host_.saveFailed();
}

void RecordDrawing::clearDrawing() {
    if ((host_.dialogOpen && host_.dialogOpen()) || !drawing_) return;
    if (inspectionFieldText(*host_.current, "calculator_layer") == "1")
        clearAfterQuestion(self_, host_);
    else
        clearNow();
}

// The canvas's clear reports the empty text, which saves the record with
// the calculator diagram dropped.
void RecordDrawing::clearNow() {
    // The flag is up only during clear(), whose callback reaches saveDrawing inside the call;
    // strokes saved later keep the layer.
    droppingLayer_ = true;
    drawing_->clear();
    droppingLayer_ = false;
}

}  // namespace pole::ui

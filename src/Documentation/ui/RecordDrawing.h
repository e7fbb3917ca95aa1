#pragma once

#include "Calculator/DecayLayer.h"
#include "Documentation/RecordDrawingSave.h"
#include "UI/Detached.h"
#include "UI/ui/DialogPresenter.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace pole {
struct Inspection;
}  // namespace pole

namespace pole::ui {

class Drawing;

// Asks before a clear discards the calculator diagram with the marks; true
// for "Clear". The question belongs to `window`.
QCoro::Task<bool> confirmClearDrawing(QWidget* window, DialogPresenter presenter);

// What a screen lends to the drawing of its current record.
struct DrawingHost {
    QWidget* window = nullptr;        // owner of the "Clear drawing?" question
    const Inspection* current = nullptr;  // the screen's current record
    RecordWrites writes;                  // how the drawing changes it
    std::filesystem::path dataFolder;     // the bitmaps go to its "media/<id>/"
    DialogPresenter presenter;
    std::function<bool()> dialogOpen;  // true while any dialog is open
    std::function<void(const QString&)> status;
    // The record's calculator layer (it may throw); used when a save comes
    // with no canvas open.
    std::function<decay::Layer(const Inspection&)> layerOf;
    // Runs after a failed save has gone to the status (a screen that hides
    // its status line shows it).
    std::function<void()> saveFailed;
};

// The groundline drawing of the record a screen holds as current: the open
// canvas, whether the last save failed, and the save and clear actions.
class RecordDrawing {
public:
    explicit RecordDrawing(DrawingHost host);
    ~RecordDrawing();
    RecordDrawing(const RecordDrawing&) = delete;
    RecordDrawing& operator=(const RecordDrawing&) = delete;

    // A new canvas on the current record's "drawing_strokes" over `layer`,
    // replacing the open one; each finished stroke runs saveDrawing.
    Drawing& open(decay::Layer layer);
    // Drops the open canvas; a stroke in progress is lost.
    void close();
    Drawing* drawing() const { return drawing_.get(); }

    // Stores the stroke text in the record and saves it, then the next
    // bitmap of the open canvas (or, with none, of the text over the record's
    // layer). The outcome goes to the status line and saveFailed().
    void saveDrawing(const std::string& strokesText);
    bool saveFailed() const { return saveFailed_; }

    // CLEAR, run without waiting: with the calculator diagram shown
    // ("calculator_layer" "1") asks "Clear drawing?" first; then sets
    // "calculator_layer" to "0" and clears the canvas, which saves. Does
    // nothing while a dialog is open or no canvas is open.
    void clearDrawing();

private:
    void save(const std::string& strokesText, bool layerDropped);
    static Detached clearAfterQuestion(std::weak_ptr<RecordDrawing*> handle, DrawingHost host);
    void clearNow();

    DrawingHost host_;
    RecordDrawingSave save_;
    std::unique_ptr<Drawing> drawing_;
    bool saveFailed_ = false;
    // The canvas is cleared with the calculator diagram.
    bool droppingLayer_ = false;
    // Lets the clear action notice, after its question, that this is gone.
    std::shared_ptr<RecordDrawing*> self_;
};

}  // namespace pole::ui

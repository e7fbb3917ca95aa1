#pragma once

#include "App/ScreenId.h"
#include "App/ui/Screen.h"
#include "Entry/ui/NotesBox.h"

#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace pole {

struct DrawingState;
struct RecordFlowState;
class ScreenContext;

namespace ui {
class RecordDrawing;
}  // namespace ui

// A handheld picture button (icon of "icons/handheld/optimized") with its
// capital note under it.
QWidget* noted(const char* icon, const QString& name, double size, const QString& note,
               std::function<void()> onClick);

// The current record's drawing holder, made on first use (and again for
// another database).
ui::RecordDrawing& notesDrawing(ScreenContext& context, RecordFlowState& flow);

// NOTES, the last screen of a record: the drawing with the larger brush
// and CLEAR, the comments with their abbreviations, the ways to the GPS
// and IMAGES screens, the transformers box with the position, and the
// button that completes the record. Every change is saved at once.
class DocumentationScreen : public Screen {
public:
    static constexpr ScreenId id = ScreenId::Documentation;
    static constexpr const char* label = "NOTES";

    DocumentationScreen(ScreenContext& context, DrawingState& drawingState, RecordFlowState& flow);
    ~DocumentationScreen() override;

    void viewportResized(QSize size) override;

    ui::NotesBox* comments() const { return comments_; }

private:
    ScreenContext& context_;
    QPointer<QWidget> backBlock_;
    QPointer<ui::NotesBox> comments_;
};

}  // namespace pole

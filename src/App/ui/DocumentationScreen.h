#pragma once

#include "App/ScreenId.h"
#include "App/ui/Screen.h"
#include "Configuration/DeviceSettings.h"
#include "Entry/FieldViews.h"
#include "Entry/RecordEditor.h"
#include "Entry/ui/NotesBox.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QPlainTextEdit;
class QWidget;

namespace pole {

class StatusLine;

namespace ui {
class RecordDrawing;
}  // namespace ui

// A handheld picture button (icon of "icons/handheld/optimized") with its
// capital note under it.
QWidget* noted(const char* icon, const QString& name, double size, const QString& note,
               std::function<void()> onClick);

// What NOTES needs of the application: the panel it builds into and a way
// to add a line of text to it, the main window (null before it exists),
// the owner of the current record, the settings in force, the status
// line, the brush choice, the drawing holder (absent until made, or after
// it is dropped) and the way to make it, and the calls behind its buttons.
struct DocumentationContext {
    QWidget* content = nullptr;
    std::function<void(const QString& text)> addText;
    QWidget* window = nullptr;
    RecordEditor& record;
    const DeviceSettings& settings;
    StatusLine& status;
    bool& largerBrush;
    std::shared_ptr<ui::RecordDrawing>& drawing;
    std::function<ui::RecordDrawing&()> openDrawing;
    // BACK and CLEAR (which may ask first).
    std::function<void()> showPole;
    std::function<void()> clearDrawing;
    // ACQUIRE, CODES (into the comments box) and IMAGES.
    std::function<void()> showGpsScreen;
    std::function<void(QPointer<QPlainTextEdit> comments)> showCommentAbbreviations;
    std::function<void()> showImages;
    // The finish button.
    std::function<void()> completeInspection;
};

// NOTES, the last screen of a record: the drawing with the larger brush
// and CLEAR, the comments with their abbreviations, the ways to the GPS
// and IMAGES screens, the transformers box with the position, and the
// button that completes the record. Every change is saved at once, and
// the comments and the transformers box show the record again after its
// changes.
class DocumentationScreen : public Screen {
public:
    static constexpr ScreenId id = ScreenId::Documentation;
    static constexpr const char* label = "NOTES";

    explicit DocumentationScreen(DocumentationContext context);
    ~DocumentationScreen() override;

    void viewportResized(QSize size) override;

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> backBlock_;
    QPointer<ui::NotesBox> comments_;
    FieldViews views_;
    Subscription changes_;
};

}  // namespace pole

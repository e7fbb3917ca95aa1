/*
 * Builds the NOTES screen from top to bottom in its constructor, from the BACK row to the finish
 * button. Edits go from a control through RecordEditor::apply into the record; changes come back
 * through the subscription as a key, and views_ refreshes the control registered under it. The
 * context ends with the constructor, so the handlers keep copies of its calls, or references to
 * the editor, status line, brush choice and drawing holder, which have to outlive the widgets.
 */
#include "App/ui/DocumentationScreen.h"

#include "App/ScreenFrame.h"
#include "App/ui/MainWindow.h"
#include "App/ui/ScreenParts.h"
#include "Calculator/CrossSection.h"
#include "Configuration/Text.h"
#include "Documentation/ui/Drawing.h"
#include "Documentation/ui/RecordDrawing.h"
#include "Entry/HandheldIcons.h"
#include "Entry/NotesText.h"
#include "Entry/ui/FieldControls.h"
#include "Entry/ui/NotesBox.h"
#include "Records/FieldRules.h"
#include "UI/Detached.h"
#include "UI/ui/Widgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include <algorithm>

namespace pole {
namespace {

constexpr float normalBrush = 35;
constexpr float largerBrush = 70;

// Moves the panel's children into one row of weighted columns.
QWidget* row(QWidget* panel, std::initializer_list<double> weights, int spacing) {
    // ui::columns has taken the children out by the time the old panel is deleted. The caller's
    // pointer is dead after this call, so only the returned widget may be used.
    QWidget* columns = ui::columns(panel, weights, spacing);
    delete panel;
    return columns;
}

// Copies by length, so a null character inside the text does not end it, and a character outside
// the basic plane keeps both of its units.
std::u16string utf16Of(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

QWidget* noted(const char* icon, const QString& name, double size, const QString& note,
               std::function<void()> onClick) {
    ui::GraphicButton* button = ui::graphicButton(handheldIcon(icon), name, size);
    QObject::connect(button, &QPushButton::clicked, button, reporting(std::move(onClick)));
    return ui::withNote(button, note, false);
}

DocumentationScreen::DocumentationScreen(DocumentationContext context) : window_(context.window) {
    QWidget* content = context.content;
    RecordEditor& editor = context.record;
    const Inspection& current = editor.record();
    StatusLine& status = context.status;

    auto* backRow = ui::stackPanel(0, Qt::Horizontal);
    backBlock_ = noted("back_001.png", QStringLiteral("Back to Pole Info"), 80, QStringLiteral("BACK"),
                       context.showPole);
    backRow->layout()->addWidget(backBlock_);
    static_cast<QBoxLayout*>(backRow->layout())->addStretch(1);
    ui::append(content, backRow);
    // Caps the width of BACK at once instead of waiting for the first resize; without a window it
    // stays uncapped until one is reported.
    if (window_) viewportResized(window_->size());

    decay::Layer layer;
    // A record the calculator cannot draw still gets its screen: the reason is written into the
    // panel and the canvas opens with a default layer.
    try {
        layer = decay::calculatorLayer(current);
    } catch (const std::exception& error) {
        context.addText(QStringLiteral("Calculator layer unavailable: ") + ui::toQString(error.what()));
    }

    // The drawing: a new canvas on the record's strokes, with the brush
    // the crew chose last.
    ui::Drawing& drawing = context.openDrawing().open(std::move(layer));
    drawing.setBrushWidth(context.largerBrush ? largerBrush : normalBrush);

    auto* diagram = ui::stackPanel(4);
    auto* title = ui::wrappedText(QStringLiteral("DECAY DIAGRAM"));
    title->setAlignment(Qt::AlignHCenter);
    ui::append(diagram, title);
    QWidget* canvas = drawing.root();
    canvas->setMaximumSize(224, 224);
    canvas->setAccessibleName(QStringLiteral("Decay diagram"));
    diagram->layout()->addWidget(canvas);
    diagram->layout()->setAlignment(canvas, Qt::AlignLeft);

    auto* tools = ui::stackPanel(12);
    // A switch under its header, as the narrow column has room for.
    ui::append(tools, ui::wrappedText(QStringLiteral("Larger Brush")));
    QPushButton* brush = ui::toggleSwitch(QStringLiteral("Larger Brush"), context.largerBrush);
    // The handler refers to the holder, not to the drawing, because the drawing can be dropped or
    // made anew while the switch is there. With none open the choice is still stored, and the next
    // NOTES screen starts with that width.
    QObject::connect(brush, &QPushButton::clicked, brush,
                     [&chosen = context.largerBrush, &holder = context.drawing](bool on) {
                         chosen = on;
                         if (holder && holder->drawing())
                             holder->drawing()->setBrushWidth(on ? largerBrush : normalBrush);
                     });
    ui::append(tools, brush);
    ui::append(tools, noted("clear drawing.png", QStringLiteral("Clear drawing"), 80, QStringLiteral("CLEAR"),
                            context.clearDrawing));
    auto* toolsHost = ui::stackPanel(0);
    static_cast<QBoxLayout*>(toolsHost->layout())->addStretch(1);
    ui::append(toolsHost, tools);
    static_cast<QBoxLayout*>(toolsHost->layout())->addStretch(1);

    auto* diagramRow = ui::stackPanel(0);
    ui::append(diagramRow, diagram);
    ui::append(diagramRow, toolsHost);
    ui::append(content, row(diagramRow, {2, 1}, 8));

    // COMMENTS: each change within the notes rule is stored and saved; a
    // refused one is reported and leaves the stored notes alone.
    comments_ = ui::notesBox(content, QStringLiteral("COMMENTS"), ui::toQString(current.notes),
                             static_cast<int>(notesLimit), [&editor, &status](const QString& typed) {
                                 std::string notes;
                                 try {
                                     notes = wideToUtf8(normalizeNotes(utf16Of(typed)));
                                 } catch (const std::exception& error) {
                                     status.show(ui::toQString(error.what()));
                                     return;
                                 }
                                 editor.apply(fieldChange("notes", std::move(notes), FailedSave::Kept));
                             });
    // The box keeps what was typed while the notes hold it normalised.
    views_.add("notes", [&editor, box = comments_] {
        if (!box) return;
        try {
            // Compares the normalised text, not the raw one, because rewriting the box after its
            // own edit would disturb someone still typing. Text that cannot be normalised cannot
            // match the record, so it falls through and the stored notes replace it.
            if (wideToUtf8(normalizeNotes(utf16Of(box->text()))) == editor.record().notes) return;
        } catch (const std::exception&) {
        }
        box->showText(ui::toQString(editor.record().notes));
    });

    const bool gps = context.settings.gpsEnabled;
    auto* ways = ui::stackPanel(0);
    if (gps) {
        ui::append(ways, noted("get gps alt.png", QStringLiteral("Acquire GPS"), 80, QStringLiteral("ACQUIRE"),
                               context.showGpsScreen));
    } else {
        // An empty widget fills the first of the three columns, so CODES and IMAGES keep their
        // places when GPS is off.
        ui::append(ways, new QWidget);
    }
    // The box is held through a QPointer, so a click after it is gone passes null rather than a
    // dead pointer.
    ui::append(ways,
               noted("codes.png", QStringLiteral("Comment abbreviations"), 80, QStringLiteral("CODES"),
                     [show = context.showCommentAbbreviations, box = comments_] { show(box.data()); }));
    ui::append(ways, noted("camera.png", QStringLiteral("Images"), 80, QStringLiteral("IMAGES"),
                           context.showImages));
    ui::append(content, row(ways, {1, 1, 1}, 8));

    auto* record = ui::stackPanel(0);
    auto* transformers = new ui::RowCheckBox(QStringLiteral("Transformer(s)"));
    transformers->setAccessibleName(transformers->text());
    transformers->setMinimumHeight(48);
    transformers->setChecked(inspectionFieldText(current, "transformers") == "1");
    // Qt emits clicked when the person uses the box, not when code calls setChecked, so setting
    // the box from the record does not write back to it.
    QObject::connect(transformers, &QCheckBox::clicked, transformers, [&editor](bool checked) {
        editor.apply(fieldChange("transformers", checked ? "1" : "0", FailedSave::Kept));
    });
    views_.add("transformers", [&editor, box = QPointer<QAbstractButton>(transformers)] {
        ui::showChecked(box, inspectionFieldText(editor.record(), "transformers") == "1");
    });
    ui::append(record, transformers);
    if (gps) {
        auto* position = ui::stackPanel(4);
        auto* latitude = ui::wrappedText(ui::toQString(latitudeLine(current.gps)));
        latitude->setObjectName("latitude");
        auto* longitude = ui::wrappedText(ui::toQString(longitudeLine(current.gps)));
        longitude->setObjectName("longitude");
        ui::append(position, latitude);
        ui::append(position, longitude);
        ui::append(record, position);
    }
    ui::append(content, row(record, {1, 1.6}, 8));

    ui::GraphicButton* finish =
        ui::graphicButton(handheldIcon("finish save.png"), QStringLiteral("Finished - save inspection"), 88);
    QObject::connect(finish, &QPushButton::clicked, finish,
                     reporting(context.completeInspection));
    ui::append(content, finish);
    // Subscribed last, once the views are registered. changes_ is declared after views_ and is
    // therefore destroyed before it, so the views outlive the subscription that refreshes them.
    changes_ = editor.subscribe([this](const std::string& key) { views_.refresh(key); });
}

DocumentationScreen::~DocumentationScreen() = default;

// The BACK block takes at most a third of the handheld column's width.
void DocumentationScreen::viewportResized(QSize size) {
    if (!backBlock_) return;
    // The smaller of window and column width counts: 400 gives 400 * 33 / 100 = 132, and a
    // viewport only 120 wide lowers that to 120. Without a window the viewport's own width takes
    // its place.
    const int window = std::min(window_ ? window_->width() : size.width(), handheldColumnWidth);
    backBlock_->setMaximumWidth(std::min(window * 33 / 100, size.width()));
}

}  // namespace pole

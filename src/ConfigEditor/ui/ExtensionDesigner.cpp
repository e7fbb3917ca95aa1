/*
 * Builds the custom field screen from the layout text in the draft and writes that text anew when
 * a field is added or removed. One parse feeds the cells and the palette, which share a single
 * DesignerChoice. A drag and a key press on an empty cell both end in dropExtension, which checks
 * the draft, waits for the dialog and passes the finished text to showLayout; removeExtension
 * takes the same last step without asking. That step rebuilds the section, so work that outlasts a
 * cell holds the host and copied values, not the cell.
 */
#include "ConfigEditor/ui/ExtensionDesigner.h"

#include "ConfigEditor/Draft.h"
#include "ConfigEditor/ui/CustomFieldForm.h"
#include "Configuration/Folders.h"
#include "UI/WidgetRules.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSvgRenderer>

#include <algorithm>
#include <exception>
#include <functional>

namespace pole {
namespace {

using ui::toQString;

constexpr const char* layoutFile = "extension-fields.tsv";
constexpr int fieldPanelWidth = 320;
constexpr int paletteWidth = 240;
constexpr int panelSpacing = 18;
constexpr double dimmedOpacity = 0.45;
// A draft without the layout file counts as an empty layout, which gives a designer with empty
// cells only. Exceptions from the parser pass to the caller.
std::vector<config::CustomField> designerFields(const config::Draft& draft) {
    const auto found = draft.files().find(layoutFile);
    if (found == draft.files().end()) return {};
    return config::readCustomFieldList(std::string(found->second.begin(), found->second.end()));
}

// The type number is used as the index, so the table has to stay in the order of the type numbers.
const config::CustomControlType& controlType(std::uint64_t type) { return config::customControlTypes().at(type); }

// The draft's layout; std::out_of_range when it has none.
std::vector<config::CustomField> draftLayout(SectionHost& host) {
    const config::Bytes& content = host.draft().files().at(layoutFile);
    return config::readCustomFieldList(std::string(content.begin(), content.end()));
}

// The designer built again on the new layout, the keyboard on the cell
// that changed (the cell it was on is gone with the old build).
void showLayout(SectionHost& host, const std::string& text, std::uint64_t changed) {
    // The draft must hold the new text before the section is shown, because the rebuild reads its
    // fields from there.
    host.draft().setFile(layoutFile, config::bytesOf(text));
    host.showSection("extensions");
    // The search goes through the panel at every depth. Only a visible cell takes the focus, so a
    // hidden one with the same position is passed over.
    for (FieldCell* cell : host.contentPanel()->findChildren<FieldCell*>()) {
        if (cell->position() == changed && cell->isVisible()) cell->setFocus(Qt::OtherFocusReason);
    }
}

// A key's action fails as a button's does.
void guarded(SectionHost& host, const std::function<void()>& action) {
    // Qt does not support exceptions that leave an event handler, so a failure has to end here as
    // a message.
    try {
        action();
    } catch (const std::exception& failure) {
        host.showMessage(QStringLiteral("Unable to complete"), toQString(failure.what()));
    }
}

// Scrolls the editor's content so that a drag near its edge reaches the
// cells or the palette beyond it.
void scrollToward(QWidget* widget, QPoint position) {
    // The nearest scroll area above the widget is the one that scrolls. The point is mapped to
    // that area's content because ensureVisible expects content coordinates, not those of the
    // viewport.
    for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(parent)) {
            const QPoint at = widget->mapTo(area->widget(), position);
            // The margin of 48 makes the scrolling start before the pointer reaches the edge. In a
            // viewport 400 high and scrolled to 0, a pointer at 380 needs 428 to be visible, so
            // the content moves by 28.
            area->ensureVisible(at.x(), at.y(), 0, 48);
            return;
        }
    }
}

// The field panel beside the palette, or above it where the two do not fit
// side by side.
class DesignerArea : public QWidget {
public:
    DesignerArea(QWidget* fields, QWidget* palette) : layout_(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(panelSpacing);
        layout_->addWidget(fields, 0, Qt::AlignTop);
        layout_->addWidget(palette, 0, Qt::AlignTop);
        // The stretch takes the spare room, which keeps the two panels together at the start of
        // the layout.
        layout_->addStretch(1);
        // The width decides the arrangement, so the side-by-side one must
        // not hold the window wider.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Without this the drag events over the gaps and the occupied cells would not arrive here,
        // and the content would scroll only over empty cells.
        setAcceptDrops(true);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The limit is 320 + 18 + 240 = 578 pixels: at 578 the panels stand side by side, at 577
        // the palette moves below the fields.
        const bool sideBySide = width() >= fieldPanelWidth + panelSpacing + paletteWidth;
        layout_->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    }
    // Qt sends move events only to a widget that accepted the enter event, so it is accepted
    // although no drop is taken here.
    void dragEnterEvent(QDragEnterEvent* event) override { event->accept(); }
    // Only the empty cells take the drop; elsewhere the drag scrolls.
    void dragMoveEvent(QDragMoveEvent* event) override {
        scrollToward(this, event->position().toPoint());
        event->ignore();
    }

private:
    QBoxLayout* layout_;
};

QWidget* sampleControl(const config::CustomControlType& type) {
    const QString name = toQString(std::string(type.name));
    QWidget* sample = nullptr;
    switch (type.type) {
    case config::CustomControl::Button: sample = new QPushButton(name); break;
    case config::CustomControl::Radio: sample = new ui::RowRadioButton(name); break;
    case config::CustomControl::Checkbox: sample = new ui::RowCheckBox(name); break;
    case config::CustomControl::Dropdown: {
        auto* list = new QComboBox;
        list->addItem(name);
        sample = list;
        break;
    }
    // The remaining types share a read-only line edit and are told apart by its placeholder.
    default: {
        auto* box = new QLineEdit;
        box->setPlaceholderText(toQString(std::string(type.placeholder)));
        box->setReadOnly(true);
        sample = box;
        break;
    }
    }
    sample->setAccessibleName(name);
    // Mouse presses pass through the sample to the PaletteEntry around it, which starts the drag.
    // Without focus of its own, the sample adds no second keyboard stop inside the entry.
    sample->setAttribute(Qt::WA_TransparentForMouseEvents);
    sample->setFocusPolicy(Qt::NoFocus);
    sample->setMinimumHeight(formControlMinimumHeight);
    return sample;
}

// Returns a null icon when the image cannot be loaded as SVG, which callers have to check for.
QIcon trashIcon() {
    QSvgRenderer svg(QString::fromStdString((assetsDirectory() / "trash_icon.svg").string()));
    if (!svg.isValid()) return {};
    const qreal scale = qApp->devicePixelRatio();
    // The pixmap is made in device pixels, 44 by 44 at a scale of 2. With the ratio set on it, the
    // painter still works in 22 by 22 logical units and the icon stays sharp.
    QPixmap pixmap(QSize(22, 22) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    svg.render(&painter, QRectF(0, 0, 22, 22));
    return QIcon(pixmap);
}

QWidget* cellContent(SectionHost& host, const config::CustomField& field) {
    QWidget* row = ui::stackPanel(6, Qt::Horizontal);
    const std::string column = config::customFieldColumn(config::storageKind(field.controlType), field.slot);
    QLabel* text = host.label(toQString(field.label + "\n" + column), 12);
    text->setAccessibleName(text->text());
    ui::append(row, text);
    // Copied because the click handler outlives `field`, which refers into a vector local to the
    // ExtensionDesigner constructor.
    const std::uint64_t position = field.position;
    QPushButton* remove = host.button(
        QStringLiteral("Delete"), [&host, position] { removeExtension(host, position); }, plainButtonColour);
    // Without the image the button keeps its caption.
    if (const QIcon icon = trashIcon(); !icon.isNull()) {
        remove->setText(QString());
        remove->setIcon(icon);
        remove->setIconSize(QSize(22, 22));
    }
    // Set explicitly because the caption may have been cleared above. The description tells the
    // otherwise identical buttons apart by the label of their field.
    remove->setAccessibleName(QStringLiteral("Remove custom field"));
    remove->setAccessibleDescription(toQString(field.label));
    // Appended to the existing sheet so that the styling from host.button stays. Without padding
    // the 22 pixel icon fits the fixed width of 32.
    remove->setStyleSheet(remove->styleSheet() + QStringLiteral("QPushButton { padding: 0; }"));
    remove->setFixedWidth(32);
    static_cast<QBoxLayout*>(row->layout())->addWidget(remove, 0, Qt::AlignTop);
    static_cast<QBoxLayout*>(row->layout())->setStretchFactor(text, 1);
    return row;
}

QWidget* fieldPanel(SectionHost& host, const std::vector<config::CustomField>& fields, DesignerChoice& choice) {
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("customFields"));
    panel->setStyleSheet(QStringLiteral("#customFields { background: white; }"));
    panel->setFixedWidth(fieldPanelWidth);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addWidget(host.label(QStringLiteral("CUSTOM FIELDS"), 18));
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    for (std::uint64_t position = 0; position < config::customFieldPositions; ++position) {
        // The layout lists only occupied positions, so a position that is not found becomes a null
        // field. The cell reads the field in its constructor and keeps no pointer to it, so
        // `fields` need not outlive the build.
        const auto field = std::ranges::find(fields, position, &config::CustomField::position);
        auto* cell = new FieldCell(host, position, field == fields.end() ? nullptr : &*field, choice);
        auto* inside = new QVBoxLayout(cell);
        inside->setContentsMargins(6, 6, 6, 6);
        inside->addWidget(field == fields.end() ? host.label(QStringLiteral("Drop a control here"), 12)
                                                : cellContent(host, *field));
        // Two cells to a row: position 5 goes to row 2, column 1.
        grid->addWidget(cell, static_cast<int>(position / 2), static_cast<int>(position % 2));
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    auto* back = ui::graphicButton(assetsDirectory() / "icons" / "handheld" / "optimized" / "back_001.png",
                                   QStringLiteral("Back"), 64);
    QObject::connect(back, &QPushButton::clicked, back, [&host] {
        try {
            host.showSection("Customers.xml");
        } catch (const std::exception& failure) {
            host.showMessage(QStringLiteral("Unable to complete"), toQString(failure.what()));
        }
    });
    layout->addWidget(ui::withNote(back, QStringLiteral("BACK"), false));
    return panel;
}

// Availability is worked out once for each build. It stays right because adding or removing a
// field rebuilds the whole section.
QWidget* palette(const std::vector<config::CustomField>& fields, DesignerChoice& choice) {
    QWidget* column = ui::stackPanel(8);
    column->setObjectName(QStringLiteral("palette"));
    column->setFixedWidth(paletteWidth);
    for (const config::CustomControlType& type : config::customControlTypes()) {
        ui::append(column, new PaletteEntry(type, config::canAddControl(fields, type.type), choice));
    }
    return column;
}

}  // namespace

ExtensionDesigner::ExtensionDesigner(SectionHost& host) {
    // Read before any widget is made, so a layout that the parser refuses leaves the content panel
    // untouched.
    const std::vector<config::CustomField> fields = designerFields(host.draft());
    // The cells and entries need a reference to the choice before the area that will own it
    // exists, so it starts without a parent.
    auto* choice = new DesignerChoice(nullptr);
    auto* area = new DesignerArea(fieldPanel(host, fields, *choice), palette(fields, *choice));
    // The choice goes with the cells and entries that refer to it.
    choice->setParent(area);
    host.contentPanel()->layout()->addWidget(area);
}

// The earlier frame loses its mark before the new one gets it, so two are never marked at once.
// Choosing A and then B leaves B; choosing B again leaves none. The QPointer turns null by itself
// when the chosen frame is destroyed.
void DesignerChoice::toggle(PressableFrame& frame) {
    PressableFrame* before = chosen_;
    if (before) before->setChosen(false);
    chosen_ = before == &frame ? nullptr : &frame;
    if (chosen_) chosen_->setChosen(true);
}

PaletteEntry::PaletteEntry(const config::CustomControlType& type, bool available, DesignerChoice& choice)
    : PressableFrame(QStringLiteral("paletteEntry"), QStringLiteral("background: #EEF3F7; border: 2px solid transparent;"),
                     true),
      type_(type.type),
      choice_(choice) {
    setAccessibleName(toQString(std::string(type.name)));
    setAccessibleDescription(QStringLiteral("Enter chooses it, Enter on an empty position places it"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(sampleControl(type));
    setEnabled(available);
    if (!available) {
        // The effect dims the entry together with the sample inside it. The entry owns the effect.
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(dimmedOpacity);
        setGraphicsEffect(dim);
    }
}

// The text is the same payload that FieldCell::press builds, so the drag and the keyboard go
// through the same checks in dropExtension.
QMimeData* PaletteEntry::dragData() const {
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(config::dropPayload(type_)));
    return data;
}

void PaletteEntry::press() { choice_.toggle(*this); }

// Pressing any other button clears the flag, so moving the mouse with that button held starts no
// drag.
void PaletteEntry::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    pressedAt_ = event->position().toPoint();
}

void PaletteEntry::mouseMoveEvent(QMouseEvent* event) {
    // The distance is the sum of the horizontal and vertical moves: with a start distance of 10, a
    // move of 6 across and 4 down starts the drag. Shorter moves count as an unsteady click.
    if (!pressed_ || !isEnabled() ||
        (event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) {
        return;
    }
    // Cleared before the drag starts, because the button release that ends the drag may not reach
    // this widget. A flag left set would let a later mouse move start another drag.
    pressed_ = false;
    auto* drag = new QDrag(this);
    drag->setMimeData(dragData());
    drag->setPixmap(grab());
    // The picture hangs from the pointer at the point where the entry was gripped.
    drag->setHotSpot(pressedAt_);
    // Runs its own event loop and returns only when the drag has ended.
    drag->exec(Qt::CopyAction);
}

FieldCell::FieldCell(SectionHost& host, std::uint64_t position, const config::CustomField* field,
                     DesignerChoice& choice)
    : PressableFrame(QStringLiteral("fieldCell"), QStringLiteral("border: 1px solid #ACB9C5; padding: 1px;"),
                     false),
      host_(host),
      position_(position),
      holdsField_(field != nullptr),
      choice_(choice) {
    setMinimumHeight(72);
    // An occupied cell takes no drags, so Qt offers them to the DesignerArea behind it, which
    // still scrolls but refuses the drop.
    setAcceptDrops(!field);
    // Positions count from 0 in the layout and from 1 for the user: position 0 is announced as
    // "Position 1".
    const QString name = QStringLiteral("Position %1").arg(position + 1);
    if (field) {
        const std::string column = config::customFieldColumn(config::storageKind(field->controlType), field->slot);
        setAccessibleName(name + QStringLiteral(", ") + toQString(field->label + ", " + column));
        setAccessibleDescription(QStringLiteral("Delete removes it"));
    } else {
        setAccessibleName(name + QStringLiteral(", empty"));
        setAccessibleDescription(QStringLiteral("Enter places the chosen control or field here"));
    }
}

// With nothing chosen the cast gives null and the press does nothing. The choice is not cleared
// here, so after a cancelled dialog the same entry can be placed on another cell.
void FieldCell::press() {
    if (holdsField_) return;
    if (auto* entry = qobject_cast<PaletteEntry*>(choice_.chosen())) {
        // As a drop of the entry's drag.
        dropExtension(host_, position_, config::dropPayload(entry->controlType()));
    }
}

void FieldCell::keyPressEvent(QKeyEvent* event) {
    const bool removal = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    // Other keys, and Delete on an empty cell, go to the base class, which turns Enter and Space
    // into press().
    if (!removal || !holdsField_ || event->modifiers() != Qt::NoModifier) {
        PressableFrame::keyPressEvent(event);
        return;
    }
    // Accepted first, because the removal rebuilds the section. Nothing after that call may touch
    // this cell.
    event->accept();
    guarded(host_, [this] { removeExtension(host_, position_); });
}

// The content is not looked at here; dropExtension later ignores text that is not a control
// payload.
void FieldCell::dragEnterEvent(QDragEnterEvent* event) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FieldCell::dragMoveEvent(QDragMoveEvent* event) {
    // An accepted move does not travel on to the DesignerArea, so the cell has to scroll for
    // itself.
    scrollToward(this, event->position().toPoint());
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FieldCell::dropEvent(QDropEvent* event) {
    // Naming the copy action tells a source that also offers a move not to delete what it dragged.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The dialog waits until the drag has ended: its source is still inside
    // QDrag::exec.
    QMetaObject::invokeMethod(
        qApp, [&host = host_, position = position_, text = event->mimeData()->text().toStdString()] {
            dropExtension(host, position, text);
        },
        Qt::QueuedConnection);
}

// `position` and `text` are taken by value because they must survive the wait for the dialog.
// `host` is a reference and has to outlive that wait.
Detached dropExtension(SectionHost& host, std::uint64_t position, std::string text) {
    std::uint64_t type = 0;
    std::uint64_t slot = 0;
    std::vector<config::CustomField> fields;
    try {
        const auto dropped = config::dropControlType(text);
        if (!dropped) co_return;
        type = *dropped;
        // Read from the draft at this moment, not taken from the build, since the call can arrive
        // later through the event queue.
        fields = designerFields(host.draft());
        if (std::ranges::find(fields, position, &config::CustomField::position) != fields.end()) co_return;
        // The slot selects the storage column within the type's kind. It is separate from the
        // position, which only says where the cell stands.
        const auto free = config::freeStorageSlot(fields, type);
        if (!free) co_return;
        slot = *free;
    } catch (const std::exception& failure) {
        host.showMessage(QStringLiteral("Custom fields"), toQString(failure.what()));
        co_return;
    }

    ui::ScopedDialog dialog = host.makeDialog(QStringLiteral("Custom field"));
    dialog->setPrimaryButtonText(QStringLiteral("Add"));
    dialog->setCloseButtonText(QStringLiteral("Cancel"));
    auto* form = new CustomFieldForm(controlType(type));
    dialog->setContent(form);
    dialog->setInitialFocus(form->firstBox());
    // Shared by the click handler and the code after the wait, so the text outlives the dialog and
    // its handler.
    auto written = std::make_shared<std::string>();
    dialog->setPrimaryButtonClick([fields, position, type, slot, form, written](ui::ContentDialogButtonClickEventArgs& args) {
        try {
            // Each click starts from a fresh copy, so a refused attempt leaves no field behind for
            // the next one.
            std::vector<config::CustomField> changed = fields;
            changed.push_back(config::makeCustomField(position, type, slot, form->input()));
            *written = config::writeCustomFieldDefinitions(changed);
        } catch (const std::exception& failure) {
            form->setMessage(toQString(failure.what()));
            // Cancelling the click keeps the dialog open with the input, so the user can correct
            // it.
            args.cancel = true;
        }
    });
    const ui::ContentDialogResult result = co_await host.showDialog(*dialog);
    dialog.reset();
    // Primary is reported only for a click that was not cancelled, so `written` holds a complete
    // layout from here on.
    if (result != ui::ContentDialogResult::Primary) co_return;
    try {
        showLayout(host, *written, position);
    } catch (const std::exception& failure) {
        host.showMessage(QStringLiteral("Custom fields"), toQString(failure.what()));
    }
}

// The remaining fields are passed on with their position and slot unchanged, so a removal leaves a
// gap instead of moving the others up. Exceptions go to the caller; for the Delete key, guarded
// shows them.
void removeExtension(SectionHost& host, std::uint64_t position) {
    std::vector<config::CustomField> fields = draftLayout(host);
    std::erase_if(fields, [position](const config::CustomField& field) { return field.position == position; });
    showLayout(host, config::writeCustomFieldDefinitions(fields), position);
}

}  // namespace pole

#pragma once

#include "ConfigEditor/CustomFieldDesign.h"
#include "ConfigEditor/ui/PressableFrame.h"
#include "ConfigEditor/ui/SectionHost.h"

#include <QPointer>

#include <cstdint>
#include <string>

class QMimeData;

namespace pole {

// The custom field designer: the ten positions of "extension-fields.tsv"
// as cells, and a palette of the seven control types to drag onto an empty
// cell. It keeps no state of the layout: every build, drop and removal
// reads the draft.
//
// The keyboard places a field as the drag does: Enter or Space on a palette
// entry chooses it, and Enter on an empty cell then places it there; Delete
// removes the field of the focused cell, as its delete button does.
class ExtensionDesigner : public SectionView {
public:
    // Throws the layout reader's refusal for a draft layout it refuses.
    explicit ExtensionDesigner(SectionHost& host);
};

// The palette entry that Enter chose last; at most one.
class DesignerChoice : public QObject {
public:
    explicit DesignerChoice(QObject* owner) : QObject(owner) {}

    PressableFrame* chosen() const { return chosen_; }
    // Chooses `frame`, or clears the choice when it is the chosen one.
    void toggle(PressableFrame& frame);

private:
    QPointer<PressableFrame> chosen_;
};

// A palette entry: a sample of its control type, dragged as "NORV-EXT:" and
// the type. A disabled entry (its kind or the layout is full) is dimmed and
// starts no drag; the keyboard cannot reach it.
class PaletteEntry : public PressableFrame {
    Q_OBJECT

public:
    PaletteEntry(const config::CustomControlType& type, bool available, DesignerChoice& choice);

    std::uint64_t controlType() const { return type_; }
    void press() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // What a drag of this entry carries; the caller owns it.
    QMimeData* dragData() const;

    std::uint64_t type_;
    DesignerChoice& choice_;
    QPoint pressedAt_;
    bool pressed_ = false;
};

// One position of the layout, named after what it holds. An empty cell
// takes any drag as a copy and hands a drop's text to dropExtension once
// the drag has ended.
class FieldCell : public PressableFrame {
    Q_OBJECT

public:
    // `field` is the field at the position, null for an empty cell.
    FieldCell(SectionHost& host, std::uint64_t position, const config::CustomField* field, DesignerChoice& choice);

    std::uint64_t position() const { return position_; }
    void press() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    SectionHost& host_;
    std::uint64_t position_;
    bool holdsField_;
    DesignerChoice& choice_;
};

// Adds a field of the dropped control type at the position after the
// "Custom field" dialog (through the presenter). A text without the
// payload's prefix, a type of 7 or more, an occupied position or a full
// kind are ignored; other failures show under "Custom fields".
Detached dropExtension(SectionHost& host, std::uint64_t position, std::string text);

// Removes the field at the position; std::out_of_range when the draft has
// no layout.
void removeExtension(SectionHost& host, std::uint64_t position);

}  // namespace pole

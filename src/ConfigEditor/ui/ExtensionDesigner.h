#pragma once

#include "ConfigEditor/CustomFieldDesign.h"
#include "ConfigEditor/ui/SectionHost.h"

#include <QFrame>

#include <cstdint>
#include <string>

class QMimeData;

namespace pole {

// The custom field designer: the ten positions of "extension-fields.tsv"
// as cells, and a palette of the seven control types to drag onto an empty
// cell. It keeps no state: every build, drop and removal reads the draft.
class ExtensionDesigner : public SectionView {
public:
    // Throws the layout reader's refusal for a draft layout it refuses.
    explicit ExtensionDesigner(SectionHost& host);
};

// A palette entry: a sample of its control type, dragged as "NORV-EXT:" and
// the type. A disabled entry (its kind or the layout is full) is dimmed and
// starts no drag.
class PaletteEntry : public QFrame {
    Q_OBJECT

public:
    PaletteEntry(const config::CustomControlType& type, bool available);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // What a drag of this entry carries; the caller owns it.
    QMimeData* dragData() const;

    std::uint64_t type_;
    QPoint pressedAt_;
    bool pressed_ = false;
};

// One position of the layout. An empty cell takes any drag as a copy and
// hands a drop's text to dropExtension once the drag has ended.
class FieldCell : public QFrame {
    Q_OBJECT

public:
    FieldCell(SectionHost& host, std::uint64_t position, bool empty);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    SectionHost& host_;
    std::uint64_t position_;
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

/*
 * Places the navigation, content and status widgets on one grid and switches that grid between a
 * wide and a narrow form. The constructor lays out the wide form, and each resize hands arrange
 * the outcome of the width test. Hiding or showing the navigation goes through arrange as well,
 * reusing the last width result. The status line keeps row 2 in both forms.
 */
#include "ConfigEditor/ui/EditorFrame.h"

#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>

namespace pole {
namespace {

constexpr int navigationWidth = 210;
constexpr int narrowBelow = 700;
// The navigation's share of a narrow window's height.
constexpr int narrowNavigationHeight = 232;

QScrollArea* viewer(QWidget* widget, Qt::ScrollBarPolicy sideways) {
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(sideways);
    area->setWidget(widget);
    return area;
}

}  // namespace

EditorFrame::EditorFrame(QWidget* navigation, QWidget* content, QLabel* status)
    : grid_(new QGridLayout(this)), navigation_(viewer(navigation, Qt::ScrollBarAlwaysOff)),
      // Scrolling sideways only as a last resort, so that the content never
      // holds the window wider than the narrow layout needs.
      content_(viewer(content, Qt::ScrollBarAsNeeded)) {
    setObjectName(QStringLiteral("editorRoot"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#editorRoot { background: #EFF7FD; }"));
    grid_->setHorizontalSpacing(24);
    grid_->setVerticalSpacing(8);
    grid_->setContentsMargins(12, 8, 12, 4);
    grid_->addWidget(status, 2, 0, 1, 2);
    arrange(false);
}

void EditorFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(event->size().width() < narrowBelow);
}

void EditorFrame::setNavigationShown(bool shown) {
    navigationShown_ = shown;
    navigation_->setVisible(shown);
    // The width has not changed, so without clearing this flag arrange would return at once and
    // the content would keep its old cells.
    arranged_ = false;
    arrange(narrow_);
}

void EditorFrame::arrange(bool narrow) {
    // Resizing from 900 to 800 gives false both times and stops here; 700 to 699 turns narrow true
    // and goes on.
    if (arranged_ && narrow == narrow_) return;
    arranged_ = true;
    narrow_ = narrow;
    grid_->removeWidget(navigation_);
    grid_->removeWidget(content_);
    if (narrow) {
        // Lifts the fixed width of 228 left by the wide form, which would keep the navigation from
        // filling the row. The wide branch lifts the fixed height likewise.
        navigation_->setMinimumWidth(0);
        navigation_->setMaximumWidth(QWIDGETSIZE_MAX);
        navigation_->setFixedHeight(narrowNavigationHeight);
        grid_->addWidget(navigation_, 0, 0, 1, 2);
        grid_->addWidget(content_, 1, 0, 1, 2);
        grid_->setRowStretch(0, 0);
        grid_->setRowStretch(1, 1);
        grid_->setColumnStretch(0, 1);
    } else {
        navigation_->setMinimumHeight(0);
        navigation_->setMaximumHeight(QWIDGETSIZE_MAX);
        navigation_->setFixedWidth(navigationWidth + 18);
        grid_->addWidget(navigation_, 0, 0, 2, 1);
        grid_->addWidget(content_, 0, 1, 2, 1);
        grid_->setRowStretch(0, 1);
        grid_->setRowStretch(1, 0);
        grid_->setColumnStretch(0, 0);
    }
    // Without navigation the content takes both rows and both columns in either form, replacing
    // the cells it was just given.
    if (!navigationShown_) {
        grid_->removeWidget(content_);
        grid_->addWidget(content_, 0, 0, 2, 2);
    }
    grid_->setColumnStretch(1, 1);
}

}  // namespace pole

#pragma once

#include "App/ui/App.h"
#include "App/ui/MainWindow.h"
#include "AppOutside.h"
#include "ButtonImage.h"
#include "ScreenTest.h"
#include "TouchLayout.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/Widgets.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QString>
#include <QWidget>

#include <ostream>


namespace norv::test {

// The shown screen at handheld size: every control a person can reach is
// named, at least 48 px high and inside the width, a button's wide picture
// (a bar with a symbol) is drawn that tall too; no text is cut.
inline void expectHandheldLayout(const std::string& screen) {
    QWidget* content = norv::test::contentPanel();
    norv::test::expectTouchLayout(content, norv::test::pageScroller()->viewport(), norv::test::mainWindow(), screen);
    for (pole::ui::GraphicButton* button : content->findChildren<pole::ui::GraphicButton*>()) {
        if (!button->isVisibleTo(norv::test::mainWindow()) || !norv::test::showsAnImage(*button)) continue;
        const QSize painted = norv::test::paintedBox(button).size();
        if (painted.width() <= painted.height()) continue;
        EXPECT_GE(painted.height(), 48) << screen << ": " << button->accessibleName().toStdString() << " shows "
                                        << painted.width() << " x " << painted.height();
    }
}

// The open dialog stands within the handheld window's width.
inline void expectDialogFits(const std::string& what) {
    pole::ui::ContentDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr) << what;
    QCoreApplication::processEvents();
    EXPECT_LE(dialog->width(), norv::test::mainWindow()->width()) << what;
    const QRect window = norv::test::mainWindow()->geometry();
    EXPECT_TRUE(window.contains(dialog->geometry())) << what << ": the dialog leaves the window";
    // Every button shows whole inside the dialog; one in a scrolled list
    // only across, as scrolling brings it into view.
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        if (!button->isVisible()) continue;
        const std::string name = button->accessibleName().toStdString();
        QWidget* frame = dialog;
        for (QWidget* up = button->parentWidget(); up && up != dialog; up = up->parentWidget())
            if (auto* scroller = qobject_cast<QAbstractScrollArea*>(up)) frame = scroller->viewport();
        const QRect shown(button->mapTo(frame, QPoint(0, 0)), button->size());
        if (frame == dialog) {
            EXPECT_TRUE(frame->rect().contains(shown)) << what << ": " << name << " is cut";
        } else {
            EXPECT_GE(shown.left(), 0) << what << ": " << name << " is cut";
            EXPECT_LE(shown.right(), frame->rect().right()) << what << ": " << name << " is cut";
        }
        EXPECT_GE(button->height(), 48) << what << ": " << name;
    }
    for (QLabel* text : dialog->findChildren<QLabel*>()) {
        if (!text->isVisible() || text->text().isEmpty()) continue;
        const int neededHeight = text->wordWrap() ? text->heightForWidth(text->width()) : text->sizeHint().height();
        const int neededWidth = text->wordWrap() ? 0 : text->sizeHint().width();
        EXPECT_GE(text->height(), neededHeight) << what << ": " << text->text().toStdString() << " is cut";
        EXPECT_GE(text->width(), neededWidth) << what << ": " << text->text().toStdString() << " is cut";
    }
}

// Where the page stands: its scroll offset and where `control` lies in
// the window.
struct PagePlace {
    int offset = 0;
    QPoint control;
    bool operator==(const PagePlace&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const PagePlace& place) {
    return out << "offset " << place.offset << ", control at " << place.control.x() << "," << place.control.y();
}

inline PagePlace pagePlace(const QWidget* control) {
    QCoreApplication::processEvents();
    return {norv::test::pageScroller()->verticalScrollBar()->value(),
            control ? control->mapTo(norv::test::mainWindow(), QPoint(0, 0)) : QPoint()};
}

// The control lies whole inside the page's viewport: a tap there lands on it.
inline bool inSight(const QWidget* control) {
    const QWidget* viewport = norv::test::pageScroller()->viewport();
    return control && control->isVisible() &&
           viewport->rect().contains(QRect(control->mapTo(viewport, QPoint(0, 0)), control->size()));
}

// The status line shows whole inside the window, not scrolled away.
inline bool statusInSight() {
    QCoreApplication::processEvents();
    const QLabel* line = norv::test::statusLabel();
    return line && line->isVisible() && !line->text().isEmpty() && line->visibleRegion().boundingRect() == line->rect() &&
           norv::test::mainWindow()->rect().contains(QRect(line->mapTo(norv::test::mainWindow(), QPoint(0, 0)),
                                                           line->size()));
}

}  // namespace norv::test

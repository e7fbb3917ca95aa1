#pragma once

#include <QWidget>

class QGridLayout;
class QLabel;
class QScrollArea;

namespace pole {

// The editor window's content: the navigation column beside the content
// panel, each scrolling on its own, and the status line under both. A
// window narrower than 700 puts the navigation above the content, so the
// content keeps the whole width.
class EditorFrame : public QWidget {
    Q_OBJECT

public:
    EditorFrame(QWidget* navigation, QWidget* content, QLabel* status);

    // Hidden navigation gives the content the whole width.
    void setNavigationShown(bool shown);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool narrow);

    QGridLayout* grid_;
    QScrollArea* navigation_;
    QScrollArea* content_;
    bool narrow_ = false;
    bool arranged_ = false;
    bool navigationShown_ = true;
};

}  // namespace pole

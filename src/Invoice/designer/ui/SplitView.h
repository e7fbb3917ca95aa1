#pragma once

#include <QWidget>

class QGridLayout;
class QScrollArea;

namespace pole::ui {

// Two scrolled halves, the controls and a pane: side by side from a width
// of `breakWidth`, else one above the other. With `templateFirst` the pane
// comes first and takes two thirds (of the width, or of the height);
// otherwise the controls come first and the halves are equal.
class SplitView : public QWidget {
    Q_OBJECT
public:
    static constexpr int breakWidth = 900;

    SplitView(QWidget* controls, QWidget* pane, bool templateFirst, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Places the halves for that width.
    void arrange(int width);

    QGridLayout* grid_;
    QScrollArea* controls_;
    QScrollArea* pane_;
    bool templateFirst_;
    bool wide_ = false;
    bool arranged_ = false;
};

}  // namespace pole::ui

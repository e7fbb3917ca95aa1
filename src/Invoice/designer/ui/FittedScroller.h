#pragma once

#include <QScrollArea>

namespace pole::ui {

// A scroll area as tall as its content, up to its maximum height, so a
// dialog grows with what it shows and scrolls only once the window is full.
// Never scrolls sideways: it is as wide as the narrowest arrangement of the
// content, scroll bar included.
class FittedScroller : public QScrollArea {
public:
    explicit FittedScroller(int maximumHeight, QWidget* parent = nullptr);

    void setContent(QWidget* content);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit();

    int limit_;
    bool fitting_ = false;
};

}  // namespace pole::ui

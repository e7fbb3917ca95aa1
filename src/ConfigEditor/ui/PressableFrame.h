#pragma once

#include <QFrame>
#include <QString>

namespace pole {

// A framed area that works as a button for the keyboard and for assistive
// tools: it takes the focus and frames it in black, Enter and Space press
// it, and one that can be chosen reads as a checkable button, checked while
// it is chosen.
class PressableFrame : public QFrame {
    Q_OBJECT

public:
    // `look` is the frame's own style (properties without the braces); the
    // frame is found under `name` in style sheets.
    PressableFrame(const QString& name, QString look, bool choosable);

    bool isChosen() const { return chosen_; }
    bool isChoosable() const { return choosable_; }
    void setChosen(bool chosen);

    // What Enter, Space and an assistive tool's press do.
    virtual void press() = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void restyle();

    QString look_;
    bool choosable_;
    bool chosen_ = false;
};

}  // namespace pole

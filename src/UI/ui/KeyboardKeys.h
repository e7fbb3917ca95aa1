#pragma once

#include <QObject>
#include <QPointer>
#include <QPushButton>

#include <map>

namespace pole::ui {

// The keyboard types on a keypad: installed as an event filter of a window,
// a key press that reaches it (one its focused control leaves) clicks the
// keypad's button of the same meaning, while that button is shown and
// enabled. Keys are Qt::Key codes.
class KeyboardKeys : public QObject {
public:
    KeyboardKeys(QObject* parent, std::map<int, QPushButton*> buttons);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::map<int, QPointer<QPushButton>> buttons_;
};

}  // namespace pole::ui

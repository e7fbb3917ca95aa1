#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <vector>

class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace pole::ui {

// The on-screen keyboard of the handheld layout: four rows of touch keys
// (letters, shifted letters, digits and symbols) that type into the editable
// text box of the watched area that was last focused or tapped. The owner
// places root() in a layout; the keyboard is a child of its root and goes
// with it. Hidden until a text box is reached.
class VirtualKeyboard : public QObject {
    Q_OBJECT

public:
    // Builds the keyboard hidden, in upper case, and loads the dismiss icon
    // (an SVG) once the event loop runs; without it the key shows "⊗".
    explicit VirtualKeyboard(const std::filesystem::path& dismissIcon);
    ~VirtualKeyboard() override;

    QWidget* root() const;

    // While false, reaching a text box hides the keyboard instead of showing it.
    void setEnabled(bool enabled) { enabled_ = enabled; }

    // Follows focus changes and presses (mouse or touch) inside the area.
    void watch(QWidget* area);
    // Forgets the target and collapses the keyboard.
    void hide();
    // Shows the keyboard typing into `box` (an editable text box), as a tap
    // on it would.
    void showFor(QWidget* box) { track(box, true); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isShown() const;
    QWidget* row();
    QPushButton* key(QGridLayout* grid, int column, int span);
    void relabel();
    void track(QWidget* element, bool pressed);
    void press(const QString& keyText, bool backspace);
    void loadIcon();

    QPointer<QFrame> root_;
    QPointer<QWidget> target_;
    std::vector<QPointer<QWidget>> areas_;
    quint64 lastPressTime_ = 0;
    QPointF lastPressPlace_;
    bool enabled_ = true;
    bool shifted_ = true;
    bool symbols_ = false;
    std::vector<QPushButton*> row1_;
    std::vector<QPushButton*> row2_;
    std::vector<QPushButton*> row3_;
    QPushButton* shift_ = nullptr;
    QPushButton* backspace_ = nullptr;
    QPushButton* mode_ = nullptr;
    QLabel* dismissGlyph_ = nullptr;
    QLabel* dismissImage_ = nullptr;
    std::filesystem::path dismissIcon_;
};

}  // namespace pole::ui

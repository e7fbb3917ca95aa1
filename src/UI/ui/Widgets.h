#pragma once

#include <QBrush>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPainter;
class QScrollArea;
class QSvgRenderer;

namespace pole::ui {

// A panel that stacks its children (vertical by default) with the given
// spacing and no margins. The form widgets append to such panels.
QWidget* stackPanel(int spacing = 0, Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);

// Appends a child to a panel made by stackPanel (or any widget with a box layout).
void append(QWidget* panel, QWidget* child);
// Removes every child of a panel; deleted later, so a handler of one of them
// (the button being clicked) may still be running.
void clearPanel(QWidget* panel);

// The caption placed over a control made by `choice` or `text`.
QLabel* captionOf(const QWidget* control);

// A RowCheckBox showing `label` literally, named by it.
QCheckBox* check(QWidget* panel, const QString& label, bool checked, std::function<void(bool)> onChange);

QComboBox* choice(QWidget* panel, const QString& label, const std::string& selected,
                  const std::vector<std::string>& items, std::function<void(std::string)> onChange,
                  bool required);

QLineEdit* text(QWidget* panel, const QString& label, const std::string& value, int maximumLength,
                std::function<void(std::string)> onChange, bool numeric,
                std::function<bool(const std::string&)> validate);

QLabel* label(QWidget* panel, const QString& text, double fontSize);

// A label with wrapped plain text, as every text line of the screens uses.
QLabel* wrappedText(const QString& text, QWidget* parent = nullptr);

QWidget* withNote(QWidget* control, const QString& note, bool error);

// A button that shows only its image, kept between 24 and `maximumSize`
// high as the button's width allows (or exactly size x size when fixed).
// ".svg" (exact, lower case) is drawn as a vector image, anything else as
// a bitmap. A missing image shows the button's text, else its accessible
// name; a disabled button shows its image greyed. A wide bitmap (a bar with
// a symbol in the middle) that the width would leave lower than a finger
// stays 48 high: its ends and middle keep their shape, the bands between
// them narrow.
class GraphicButton : public QPushButton {
    Q_OBJECT

public:
    GraphicButton(const std::filesystem::path& image, const QString& name, double maximumSize,
                  QWidget* parent = nullptr);
    ~GraphicButton() override;

    void setImage(const std::filesystem::path& image);

    // Fixed size x size image and button, as the mode icon uses.
    void setFixedImageSize(double size);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double imageHeight() const;
    QPixmap disabledImage(QSizeF size) const;
    QPixmap disabledImage(const QPixmap& image) const;
    void paintText(QPainter& painter);

    std::unique_ptr<QSvgRenderer> svg_;
    QPixmap bitmap_;
    double maximumSize_;
    bool fixed_ = false;
    double opaqueShare_ = 1.0;
};

GraphicButton* graphicButton(const std::filesystem::path& image, const QString& name, double maximumSize);

// "desktop.svg" for "Desktop", "tablet.png" for "Tablet", "handheld.png"
// otherwise, from the icons folder of the assets folder. Place it aligned
// top right.
GraphicButton* modeIcon(const std::filesystem::path& assetsFolder, const std::string& mode,
                        std::function<void()> onClick, double size);

// Moves the source's children into a one-row grid, the k-th into column k,
// with columns sized by the weights. The source is left empty.
QWidget* columns(QWidget* source, std::initializer_list<double> weights, int spacing);

// A grid of one column that turns into two from a width of 900. Takes the
// source's children in order; the source is left empty.
class ResponsiveGrid : public QWidget {
    Q_OBJECT

public:
    explicit ResponsiveGrid(QWidget* parent = nullptr);
    void addChild(QWidget* child);
    void layOut(int columns);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QGridLayout* grid_;
    std::vector<QWidget*> children_;
    int columns_ = 0;
};

ResponsiveGrid* responsive(QWidget* source);

// Black and normal weight when valid, #BE0000 and bold when not; the
// caption's buddy then describes itself as the caption and ", required".
void markValid(QLabel* caption, bool valid);

// The window's geometry, cut to the screen's available area when the window
// reaches beyond it (a window held wider than a small screen).
QRect shownArea(const QWidget& window);

// Keeps a dialog window inside the part of the window `owner` on the screen
// and centred on it: a larger one is made smaller (down to its minimum), and
// one that grew after it was shown is moved back, since Qt centres a dialog
// only when it is first shown. A narrowed dialog grows taller by what its
// wrapped text needs at the new width. Window manager frames count. Nothing
// while `owner` is hidden.
void fitInWindow(QWidget& dialog, const QWidget& owner);

// A switch: a checkable button 48 px high named by `header` that reads
// "On" or "Off".
QPushButton* toggleSwitch(const QString& header, bool on);

// Shows the text on the button (literally, see literalText) and names the
// button with it.
void setCaption(QPushButton* button, const QString& text);

// The text as a button, check box, menu item or action shows it: Qt takes a
// single "&" for a shortcut mark ("Sound & Bore" would read "Sound _Bore"),
// so each is doubled. For catalogue and record texts; accessible names take
// the plain text.
QString literalText(const QString& text);

// A check box and a radio button that take a tap anywhere on the widget,
// so that the whole 48 px row is the touch target, not only the box or
// circle and the text; ui::Application reports the row to assistive
// technology as the control, style sheet or not.
class RowCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint& point) const override;
};

class RowRadioButton : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint& point) const override;
};

// The frame a self-painted control draws around itself while it has the
// keyboard focus: a line of the palette's highlight along its edge.
void paintFocusFrame(QPainter& painter, const QWidget& control);

// Makes the scroll area of a text a keyboard reads through a tab stop of
// its own (the arrow and page keys scroll it), framed while it has the focus.
void scrollByKeyboard(QScrollArea& area);
// Whether the widget is such a scroll area.
bool scrollsByKeyboard(const QWidget& widget);

// The panel's first control in the tab order that is shown (or about to
// be) and enabled; null when it has none.
QWidget* firstControl(QWidget& panel);
// The panel's control named `name` that Tab can reach; null when none.
QWidget* namedControl(QWidget& panel, const QString& name);
// The same for the control whose object name is `objectName`.
QWidget* objectNamedControl(QWidget& panel, const QString& objectName);
// Gives the keyboard focus to the panel's first control.
void focusFirstControl(QWidget& panel);

// Colours the widgets share.
QColor errorColour();

QString toQString(const std::string& utf8);
std::string toUtf8(const QString& text);

}  // namespace pole::ui

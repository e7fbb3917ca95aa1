#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>

#include <initializer_list>

class QLineEdit;

namespace pole::ui {

class GraphicButton;

// A button showing a widget of its own (WinUI's button content) inside a
// padding, growing in height with the content's height for its width.
// The content takes no clicks; the button does.
class ContentButton : public QPushButton {
    Q_OBJECT

public:
    ContentButton(QWidget* content, QMargins padding, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    // Room kept at the right, e.g. for a menu arrow.
    void setTrailingSpace(int pixels);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QWidget* content_;
    QMargins padding_;
    int trailing_ = 0;
};

// A button whose text wraps inside it: a word-wrapped label, exposed to
// assistive technology with its own text.
class WrappedButton : public ContentButton {
    Q_OBJECT

public:
    explicit WrappedButton(const QString& text, QWidget* parent = nullptr);

    void setWrappedText(const QString& text);
    QString wrappedText() const;
    QLabel* textLabel() const { return label_; }

private:
    QLabel* label_;
};

// The blue field button look (#0067C0, white text) in every state but
// disabled.
void setFieldButtonStyle(QPushButton* button);

// A REJECT / DANGER toggle's colours: #BE0000 with white text when active,
// else #D3D7DC with #192028; the same on hover and press.
void setToggleColours(QPushButton* button, bool active);

// Appends the children of `row` to `panel` as weighted columns (`columns`)
// and frees the emptied `row`.
void appendColumns(QWidget* panel, QWidget* row, std::initializer_list<double> weights, int spacing);

// A vertical panel whose children sit at its bottom.
QWidget* bottomPanel(int spacing);

// Keeps `button`'s picture a square as tall as `caption` whenever the
// caption is laid out with a height above 0. The button itself stays at
// least 48 high, so it can be touched, and `minimumWidth` wide.
void keepSquareAsCaption(QLabel* caption, GraphicButton* button, int minimumWidth);

// Sizes a caption's help button for a picture of `imageSize`: at least 48
// high and `minimumWidth` wide.
void sizeCaptionButton(GraphicButton* button, int imageSize, int minimumWidth);

// The box keeps one line: control characters typed or pasted into it are
// dropped and line breaks and tabs become spaces before the change is
// reported.
void keepSingleLine(QLineEdit* box);

// The height in pixels of a label's font.
int fontPixelSize(const QWidget* widget);

}  // namespace pole::ui

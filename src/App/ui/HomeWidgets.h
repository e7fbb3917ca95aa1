#pragma once

#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <filesystem>

namespace pole::ui {

// An image button of the home screen: only the image shows, kept uniform;
// its height follows the width (a third of it for large buttons).
class HomeImageButton : public QPushButton {
    Q_OBJECT

public:
    HomeImageButton(const std::filesystem::path& image, bool large, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap pixmap_;
    bool large_;
};

// The database integrity mark: a 10 x 10 square, rounded at the top left.
class IntegrityMark : public QPushButton {
    Q_OBJECT

public:
    explicit IntegrityMark(QColor colour, QWidget* parent = nullptr);
    void setColour(QColor colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
};

// The header band: the logo at the left edge (half of what the band leaves
// beside the buttons, at most 90 high), the integrity mark over it at
// `inset`, and the mode button at the right.
class HomeBand : public QWidget {
    Q_OBJECT

public:
    HomeBand(const std::filesystem::path& logo, const QString& name, QWidget* indicator, QWidget* modeButton,
             int inset, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize logoSize(int bandWidth) const;

    QPixmap pixmap_;
    QWidget* logo_;
    QWidget* indicator_;
    QWidget* modeButton_;
    int inset_;
};

// Text drawn at its natural size, scaled down (never up) to fit the width.
class FittedText : public QLabel {
    Q_OBJECT

public:
    FittedText(const QString& text, const QFont& font, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize natural() const;
    QString text_;
};

}  // namespace pole::ui

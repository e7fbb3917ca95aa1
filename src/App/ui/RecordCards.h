#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QTextLayout;

namespace pole {

struct Inspection;

namespace ui {

// A run of text in one colour.
struct TextRun {
    QString text;
    QColor colour;
};

// Wrapped text of 20-pixel lines that shows at most as many lines as its
// measured part needs; what does not fit ends the last line in an ellipsis.
class DetailText : public QWidget {
    Q_OBJECT

public:
    DetailText(std::vector<TextRun> runs, QString measured, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The lines shown at the given width (1 or more).
    int maximumLines(int width) const;
    // The text shown on each line at the given width.
    QStringList shownLines(int width) const;
    QString fullText() const;

    std::vector<TextRun> runs_;
    QString measured_;
};

// The card of a saved record: map number, delete button, location line and
// the detail line with its methods (red when flagged). "No inspection
// records." without a record. The delete button calls `onDelete`.
QWidget* recordSummary(const Inspection* record, std::function<void()> onDelete);

}  // namespace ui
}  // namespace pole

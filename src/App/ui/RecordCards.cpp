#include "App/ui/RecordCards.h"

#include "App/RecordSummary.h"
#include "Configuration/Folders.h"
#include "UI/Detached.h"
#include "UI/ui/Widgets.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>

namespace pole {
namespace ui {
namespace {

constexpr int lineHeight = 20;

// Lays out `text` wrapped at `width`, with the colours of `formats`.
void layOut(QTextLayout& layout, int width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += lineHeight;
    }
    layout.endLayout();
}

QList<QTextLayout::FormatRange> formatsOf(const std::vector<TextRun>& runs, int from, int length) {
    QList<QTextLayout::FormatRange> formats;
    int at = 0;
    for (const TextRun& run : runs) {
        const int start = std::max(at, from);
        const int end = std::min<int>(at + run.text.size(), from + length);
        if (end > start) {
            QTextLayout::FormatRange range;
            range.start = start - from;
            range.length = end - start;
            range.format.setForeground(run.colour);
            formats.push_back(range);
        }
        at += run.text.size();
    }
    return formats;
}

}  // namespace

DetailText::DetailText(std::vector<TextRun> runs, QString measured, QWidget* parent)
    : QWidget(parent), runs_(std::move(runs)), measured_(std::move(measured)) {
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(fullText());
}

QString DetailText::fullText() const {
    QString text;
    for (const TextRun& run : runs_) text += run.text;
    return text;
}

int DetailText::maximumLines(int width) const {
    if (width <= 0) return 1;
    QTextLayout layout(measured_, font());
    layOut(layout, width);
    const int lines = layout.lineCount();
    return lines < 2 ? 1 : lines;
}

QStringList DetailText::shownLines(int width) const {
    const QString text = fullText();
    QTextLayout layout(text, font());
    layOut(layout, std::max(width, 1));
    const int shown = std::min(layout.lineCount(), maximumLines(width));
    QStringList lines;
    for (int i = 0; i < shown; ++i) {
        const QTextLine line = layout.lineAt(i);
        if (i + 1 < shown) {
            lines << text.mid(line.textStart(), line.textLength());
        } else {
            // The last shown line takes the rest of the text, elided.
            lines << fontMetrics().elidedText(text.mid(line.textStart()), Qt::ElideRight, std::max(width, 1));
        }
    }
    return lines;
}

int DetailText::heightForWidth(int width) const {
    return std::max<int>(1, shownLines(width).size()) * lineHeight;
}

QSize DetailText::sizeHint() const {
    return {300, heightForWidth(300)};
}

QSize DetailText::minimumSizeHint() const {
    return {0, lineHeight};
}

void DetailText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QStringList lines = shownLines(width());
    int from = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& shown = lines[i];
        // An elided line keeps the colours of the text it stands for.
        QTextLayout line(shown, font());
        line.setFormats(formatsOf(runs_, from, static_cast<int>(shown.size())));
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        line.setTextOption(option);
        line.beginLayout();
        QTextLine single = line.createLine();
        single.setLineWidth(width());
        single.setPosition(QPointF(0, (lineHeight - single.height()) / 2));
        line.endLayout();
        line.draw(&painter, QPointF(0, i * lineHeight));
        from += static_cast<int>(shown.size());
    }
}

QWidget* recordSummary(const Inspection* record, std::function<void()> onDelete) {
    auto* holder = new QWidget;
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 16, 0, 0);
    auto* card = new QFrame;
    card->setObjectName("recordCard");
    card->setStyleSheet("#recordCard { border: 1px solid #000000; background-color: #FFFFFF; }"
                        " QLabel { color: #000000; }");
    holderLayout->addWidget(card);
    auto* panel = new QVBoxLayout(card);
    panel->setContentsMargins(12, 12, 12, 12);
    panel->setSpacing(6);

    if (!record) {
        panel->addWidget(ui::wrappedText(QStringLiteral("No inspection records.")));
        return holder;
    }
    const RecordSummaryText summary = recordSummaryText(*record);

    auto* title = new QWidget;
    auto* titleGrid = new QGridLayout(title);
    titleGrid->setContentsMargins(0, 0, 0, 0);
    titleGrid->setColumnStretch(0, 1);
    auto* map = ui::wrappedText(ui::toQString(summary.mapLine));
    map->setObjectName("mapLine");
    titleGrid->addWidget(map, 0, 0, Qt::AlignVCenter);
    ui::GraphicButton* trash =
        ui::graphicButton(assetsDirectory() / "trash_icon.svg", QStringLiteral("Delete record"), 32);
    trash->setFixedSize(48, 48);
    QObject::connect(trash, &QPushButton::clicked, trash, reporting([onDelete = std::move(onDelete)] {
        if (onDelete) onDelete();
    }));
    titleGrid->addWidget(trash, 0, 1);
    panel->addWidget(title);

    auto* location = new QFrame;
    location->setObjectName("plssRule");
    location->setStyleSheet("#plssRule { border: none; border-bottom: 1px solid #000000; }");
    auto* locationLayout = new QVBoxLayout(location);
    locationLayout->setContentsMargins(0, 0, 0, 6);
    auto* plss = ui::wrappedText(ui::toQString(summary.plssLine));
    plss->setObjectName("plssLine");
    locationLayout->addWidget(plss);
    panel->addWidget(location);

    const QString data = ui::toQString(summary.detailLine) + QStringLiteral("| ");
    const QString methods = ui::toQString(summary.methodsLine);
    std::vector<ui::TextRun> runs{{data, Qt::black}, {methods, summary.flagged ? QColor(0xBE, 0, 0) : QColor(Qt::black)}};
    if (!summary.notes.empty()) runs.push_back({QStringLiteral(" ") + ui::toQString(summary.notes), Qt::black});
    auto* detail = new ui::DetailText(std::move(runs), data + methods);
    detail->setObjectName("detailText");
    panel->addWidget(detail);
    return holder;
}

}  // namespace ui
}  // namespace pole

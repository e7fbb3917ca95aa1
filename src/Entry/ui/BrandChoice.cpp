#include "Entry/ui/BrandChoice.h"

#include "Entry/BrandChoice.h"
#include "Entry/ui/PoleFormWidgets.h"
#include "UI/WidgetRules.h"
#include "UI/ui/Widgets.h"

#include <QComboBox>
#include <QLayout>
#include <QSpacerItem>

#include <algorithm>
#include <utility>

namespace pole::ui {
namespace {

// Narrower than tall, so that the caption, its gap and the button fit a
// third of a handheld row.
constexpr int helpButtonMinimumWidth = 32;

}  // namespace

QComboBox* brandChoice(QWidget* panel, const QString& caption, const std::string& value,
                       const std::vector<Brand>& brands, const std::filesystem::path& icon,
                       std::function<void(std::string)> onChange, BrandHelpCallback onHelp,
                       const std::vector<std::string>& codes) {
    QComboBox* list = choice(panel, caption, value, brandChoiceItems(codes, brands, value), std::move(onChange), true);
    list->setMinimumWidth(0);
    list->setStyleSheet(QStringLiteral("QComboBox { padding: 5px 20px 5px 8px; }"));

    // The list and its caption leave the box `choice` appended, for a
    // layout of their own.
    QLabel* captionBlock = captionOf(list);
    QLayout* layout = panel->layout();
    QWidget* captioned = layout->itemAt(layout->count() - 1)->widget();
    layout->removeWidget(captioned);
    const std::string placeholder = brandChoicePlaceholder(codes, value);
    if (!placeholder.empty()) list->setPlaceholderText(toQString(placeholder));
    captionBlock->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    captionBlock->setWordWrap(false);

    const int fontSize = fontPixelSize(captionBlock);
    auto* help = new GraphicButton(icon, caption + QStringLiteral(" additional information"), fontSize);
    sizeCaptionButton(help, fontSize, helpButtonMinimumWidth);
    help->setToolTip(QStringLiteral("Additional information"));
    QObject::connect(help, &QPushButton::clicked, help, [onHelp = std::move(onHelp), caption, brands] {
        if (onHelp) onHelp(caption, brands);
    });
    keepSquareAsCaption(captionBlock, help, helpButtonMinimumWidth);

    // The caption keeps its own height, which the button's picture follows.
    QWidget* captionRow = stackPanel(0, Qt::Horizontal);
    auto* rowLayout = static_cast<QBoxLayout*>(captionRow->layout());
    rowLayout->addWidget(captionBlock, 0, Qt::AlignVCenter);
    // The gap of three no-break spaces gives way first when the column is
    // narrow, so that the caption (bold while empty) is never cut.
    const int gap = captionBlock->fontMetrics().horizontalAdvance(QString(3, QChar(0x00A0)));
    rowLayout->addSpacerItem(new QSpacerItem(gap, 0, QSizePolicy::Preferred, QSizePolicy::Minimum));
    rowLayout->addWidget(help);
    rowLayout->addStretch(1);

    QWidget* outer = bottomPanel(8);
    append(outer, captionRow);
    append(outer, list);
    append(panel, outer);
    delete captioned;
    return list;
}

}  // namespace pole::ui

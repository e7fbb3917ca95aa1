#include "Entry/ui/MeasurementCell.h"

#include "Calculator/ui/CalculatorHelp.h"
#include "Entry/MeasurementCell.h"
#include "Entry/PoleForm.h"
#include "Entry/ui/PoleFormWidgets.h"
#include "UI/WidgetRules.h"
#include "UI/ui/TouchStyle.h"
#include "UI/ui/Widgets.h"

#include <QAction>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

#include <utility>

namespace pole::ui {
namespace {

// The controls of the method row, kept by the row's widget.
class MethodRow : public QObject {
public:
    MethodRow(QWidget* row, MeasurementHost host) : QObject(row), host_(std::move(host)) {}

    void refreshMethods() {
        const bool any = !host_.record->inspection_methods.empty();
        markValid(caption, any);
        selector->setWrappedText(toQString(inspectionMethodText(*host_.record)));
        selector->setAccessibleDescription(selector->wrappedText());
        reject->setVisible(any);
        danger->setVisible(any);
        grid->setColumnStretch(1, any ? 100 : 0);
        grid->setColumnStretch(2, any ? 100 : 0);
        grid->setHorizontalSpacing(any ? weightedRowSpacing : 0);
    }

    void refreshToggles() {
        setToggleColours(reject, dispositionActive(*host_.record, rejectWord));
        setToggleColours(danger, dispositionActive(*host_.record, dangerWord));
    }

    void chooseMethod(const std::string& method, bool checked) {
        chooseInspectionMethod(*host_.record, method, host_.multipleMethods, checked);
        if (host_.changed) host_.changed();
        refreshMethods();
    }

    void press(const char* word) {
        pressDisposition(*host_.record, word);
        if (host_.changed) host_.changed();
        refreshToggles();
    }

    QGridLayout* grid = nullptr;
    QLabel* caption = nullptr;
    WrappedButton* selector = nullptr;
    QPushButton* reject = nullptr;
    QPushButton* danger = nullptr;

private:
    MeasurementHost host_;
};

QPushButton* dispositionToggle(const char* word) {
    auto* toggle = new QPushButton(QString::fromLatin1(word));
    toggle->setAccessibleName(QString::fromLatin1(word));
    toggle->setAutoDefault(false);
    toggle->setMinimumHeight(formControlMinimumHeight);
    toggle->setMinimumWidth(0);
    toggle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return toggle;
}

}  // namespace

QPushButton* measurementCell(QWidget* row, const MeasurementHost& host, const std::string& key,
                             const QString& caption) {
    QWidget* cell = bottomPanel(8);
    QLabel* captionBlock = wrappedText(caption);
    captionBlock->setAlignment(Qt::AlignHCenter);
    if (key == "original") markValid(captionBlock, measurementCaptionValid(*host.record, key));

    if (key == "effective" && host.calculatorEnabled) {
        QWidget* captionRow = stackPanel(0, Qt::Horizontal);
        auto* layout = static_cast<QBoxLayout*>(captionRow->layout());
        layout->addStretch(1);
        captionBlock->setWordWrap(false);
        captionBlock->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        layout->addWidget(captionBlock, 0, Qt::AlignVCenter);
        layout->addWidget(wrappedText(QStringLiteral("   ")), 0, Qt::AlignVCenter);
        QPushButton* help = calculatorHelp(host.helpIcon, fontPixelSize(captionBlock), host.calculator);
        append(captionRow, help);
        layout->addStretch(1);
        if (auto* graphic = qobject_cast<GraphicButton*>(help)) keepSquareAsCaption(captionBlock, graphic, formControlMinimumHeight);
        append(cell, captionRow);
    } else {
        append(cell, captionBlock);
    }

    const std::string value = inspectionFieldText(*host.record, key);
    auto* button = new QPushButton(literalText(toQString(value)));
    button->setAccessibleName(toQString(fieldButtonName(toUtf8(caption), value)));
    button->setAutoDefault(false);
    button->setMinimumHeight(formControlMinimumHeight);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QPointer<QLabel> captionPointer = captionBlock;
    QObject::connect(button, &QPushButton::clicked, button,
                     [editField = host.editField, key, caption, button, captionPointer] {
                         if (editField) editField(key, caption, button, captionPointer);
                     });
    append(cell, button);
    append(row, cell);
    return button;
}

void inspectionMethodRow(QWidget* panel, const MeasurementHost& host) {
    auto* rowWidget = new QWidget;
    auto* grid = new QGridLayout(rowWidget);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(0, 200);
    auto* row = new MethodRow(rowWidget, host);
    row->grid = grid;

    QWidget* column = bottomPanel(8);
    row->caption = wrappedText(QStringLiteral("Inspection method"));
    row->selector = new WrappedButton(QString());
    row->selector->setAccessibleName(QStringLiteral("Inspection method"));
    row->selector->setMinimumWidth(0);
    row->selector->setTrailingSpace(20);
    row->selector->textLabel()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->caption->setBuddy(row->selector);
    auto* menu = new QMenu(row->selector);
    // The names show as written ("Sound & Bore"), the actions keep them.
    auto* literal = new TouchStyle(true);
    literal->setParent(menu);
    menu->setStyle(literal);
    menu->setAccessibleName(QStringLiteral("Inspection methods"));
    for (const auto& method : inspectionMethodNames()) {
        QAction* action = menu->addAction(toQString(method));
        if (host.multipleMethods) {
            action->setCheckable(true);
            action->setChecked(host.record->inspection_methods.contains(method));
        }
        QObject::connect(action, &QAction::triggered, row,
                         [row, method](bool checked) { row->chooseMethod(method, checked); });
    }
    row->selector->setMenu(menu);
    append(column, row->caption);
    append(column, row->selector);
    grid->addWidget(column, 0, 0);

    row->reject = dispositionToggle(rejectWord);
    row->danger = dispositionToggle(dangerWord);
    grid->addWidget(row->reject, 0, 1, Qt::AlignBottom);
    grid->addWidget(row->danger, 0, 2, Qt::AlignBottom);
    QObject::connect(row->reject, &QPushButton::clicked, row, [row] { row->press(rejectWord); });
    QObject::connect(row->danger, &QPushButton::clicked, row, [row] { row->press(dangerWord); });

    row->refreshMethods();
    row->refreshToggles();
    append(panel, rowWidget);
}

}  // namespace pole::ui

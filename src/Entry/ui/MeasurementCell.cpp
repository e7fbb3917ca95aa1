/*
 * Builds the measurement buttons and the inspection-method row from the parts a host supplies. A
 * measurement button shows a field and leaves the editing to the host's callback, while the method
 * menu and the toggles send their changes to the record editor directly. Both enter a refresh
 * function in the views under the key of the change, and that function sets the controls from the
 * record rather than from the click.
 */
#include "Entry/ui/MeasurementCell.h"

#include "Calculator/ui/CalculatorHelp.h"
#include "Entry/FieldViews.h"
#include "Entry/MeasurementCell.h"
#include "Entry/PoleForm.h"
#include "Entry/RecordEditor.h"
#include "Entry/ui/PoleFormWidgets.h"
#include "UI/WidgetRules.h"
#include "UI/ui/Widgets.h"

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace pole::ui {
namespace {

QPushButton* dispositionToggle(const char* word) {
    auto* toggle = new QPushButton(QString::fromLatin1(word));
    toggle->setAccessibleName(QString::fromLatin1(word));
    // On or off as a checked state, not only by its colour.
    toggle->setCheckable(true);
    // Otherwise Enter pressed elsewhere in a dialog could press this button.
    toggle->setAutoDefault(false);
    toggle->setMinimumHeight(formControlMinimumHeight);
    toggle->setMinimumWidth(0);
    // The word's own width is ignored, so the grid's column stretch decides how wide the toggle
    // is.
    toggle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return toggle;
}

// The controls of the method row, kept by the row's widget: the method
// selector under its caption, then the two disposition toggles.
class MethodRow : public QObject {
public:
    MethodRow(QWidget* row, QGridLayout* grid, MeasurementHost host)
        : QObject(row), host_(std::move(host)), grid_(grid),
          caption_(wrappedText(QStringLiteral("Inspection method"))), selector_(new WrappedButton(QString())),
          reject_(dispositionToggle(rejectWord)), danger_(dispositionToggle(dangerWord)) {
        QWidget* column = bottomPanel(8);
        // The menu first: the accessible object made at the first change of
        // a name is the one that shows the open menu as its child.
        selector_->setMenu(methodMenu());
        selector_->setAccessibleName(QStringLiteral("Inspection method"));
        selector_->setMinimumWidth(0);
        selector_->setTrailingSpace(20);
        selector_->textLabel()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        caption_->setBuddy(selector_);
        append(column, caption_);
        append(column, selector_);
        grid_->addWidget(column, 0, 0);

        grid_->addWidget(reject_, 0, 1, Qt::AlignBottom);
        grid_->addWidget(danger_, 0, 2, Qt::AlignBottom);
        // A click has already flipped the button's checked state by now; the refresh after the
        // change sets it from the record again.
        QObject::connect(reject_, &QPushButton::clicked, this, [this] { press(rejectWord); });
        QObject::connect(danger_, &QPushButton::clicked, this, [this] { press(dangerWord); });

        refreshMethods();
        refreshToggles();
        // The views may outlive this row, so their functions hold a guarded pointer instead of a
        // bare this.
        QPointer<MethodRow> self = this;
        host_.views->add("inspection_methods", [self] {
            if (self) self->refreshMethods();
        });
        host_.views->add("disposition", [self] {
            if (self) self->refreshToggles();
        });
    }

private:
    QMenu* methodMenu() {
        auto* menu = new QMenu(selector_);
        menu->setAccessibleName(QStringLiteral("Inspection methods"));
        // At least as wide as the field, and wide enough for the longest
        // name beside the check column, so no name is cut short.
        QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            // Measured at each opening, since the selector's width follows the layout. If the
            // control height were 40, a longest name of 150 would need 150 + 80 = 230, which wins
            // over a selector 200 wide.
            int widest = 0;
            for (const QAction* action : menu->actions())
                widest = std::max(widest, menu->fontMetrics().horizontalAdvance(action->text()));
            menu->setMinimumWidth(std::max(selector_->width(), widest + 2 * formControlMinimumHeight));
        });
        // The chosen methods are checked; with one method at a time the
        // items are exclusive, as radio items.
        auto* group = new QActionGroup(menu);
        group->setExclusionPolicy(host_.multipleMethods ? QActionGroup::ExclusionPolicy::None
                                                        : QActionGroup::ExclusionPolicy::Exclusive);
        for (const auto& method : inspectionMethodNames()) {
            // Escaped, so the item shows the name as written ("Sound & Bore")
            // and assistive technology reads it so.
            QAction* action = menu->addAction(literalText(toQString(method)));
            action->setCheckable(true);
            group->addAction(action);
            methods_.emplace_back(action, method);
            // triggered comes from the user and not from setChecked(), so refreshMethods() can set
            // the checks without starting an edit.
            QObject::connect(action, &QAction::triggered, this,
                             [this, method](bool checked) { chooseMethod(method, checked); });
        }
        return menu;
    }

    const Inspection& record() const { return host_.editor->record(); }

    void refreshMethods() {
        for (const auto& [action, method] : methods_) action->setChecked(record().inspection_methods.contains(method));
        const bool any = !record().inspection_methods.empty();
        markValid(caption_, any);
        selector_->setWrappedText(toQString(inspectionMethodText(record())));
        selector_->setAccessibleDescription(any ? selector_->wrappedText()
                                                : selector_->wrappedText() + QStringLiteral(", required"));
        reject_->setVisible(any);
        danger_->setVisible(any);
        // Hidden toggles must also give up their stretch and spacing, or the selector would not
        // fill the row. With a method set, the stretches 200, 100 and 100 give the selector about
        // half the width and each toggle a quarter.
        grid_->setColumnStretch(1, any ? 100 : 0);
        grid_->setColumnStretch(2, any ? 100 : 0);
        grid_->setHorizontalSpacing(any ? weightedRowSpacing : 0);
    }

    void refreshToggles() {
        for (auto [toggle, word] : {std::pair{reject_, rejectWord}, std::pair{danger_, dangerWord}}) {
            const bool active = dispositionActive(record(), word);
            // setChecked() does not emit clicked, so this does not call press() again.
            toggle->setChecked(active);
            setToggleColours(toggle, active);
        }
    }

    void chooseMethod(const std::string& method, bool checked) {
        // The host's setting is passed on, so the record follows the same one-or-many rule as the
        // menu. The method name is captured by reference, so the change has to run before apply()
        // returns.
        host_.editor->apply({"inspection_methods",
                             [this, &method, checked](Inspection& record) {
                                 chooseInspectionMethod(record, method, host_.multipleMethods, checked);
                             },
                             FailedSave::Kept});
    }

    void press(const char* word) {
        host_.editor->apply(
            {"disposition", [word](Inspection& record) { pressDisposition(record, word); }, FailedSave::Kept});
    }

    MeasurementHost host_;
    QGridLayout* grid_;
    QLabel* caption_;
    WrappedButton* selector_;
    QPushButton* reject_;
    QPushButton* danger_;
    // The plain name is kept beside its action, because the action's text is escaped and might not
    // match the name in the record.
    std::vector<std::pair<QAction*, std::string>> methods_;
};

}  // namespace

// The closures made here copy what they need from the host, so they do not refer to the host
// itself, but its editor must outlive the button.
QPushButton* measurementCell(QWidget* row, const MeasurementHost& host, const std::string& key,
                             const QString& caption) {
    QWidget* cell = bottomPanel(8);
    QLabel* captionBlock = wrappedText(caption);
    captionBlock->setAlignment(Qt::AlignHCenter);
    const Inspection& record = host.editor->record();
    if (key == "original") markValid(captionBlock, measurementCaptionValid(record, key));

    if (key == "effective" && host.calculatorEnabled) {
        QWidget* captionRow = stackPanel(0, Qt::Horizontal);
        auto* layout = static_cast<QBoxLayout*>(captionRow->layout());
        layout->addStretch(1);
        // Unwrapped, so the label asks for the width of its text and the stretches on both sides
        // centre caption and button as one group.
        captionBlock->setWordWrap(false);
        captionBlock->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        layout->addWidget(captionBlock, 0, Qt::AlignVCenter);
        layout->addWidget(wrappedText(QStringLiteral("   ")), 0, Qt::AlignVCenter);
        QPushButton* help = calculatorHelp(host.helpIcon, fontPixelSize(captionBlock), host.calculator);
        append(captionRow, help);
        layout->addStretch(1);
        // A help button of another class gives null here and is left at its own size.
        if (auto* graphic = qobject_cast<GraphicButton*>(help)) keepSquareAsCaption(captionBlock, graphic, formControlMinimumHeight);
        append(cell, captionRow);
    } else {
        append(cell, captionBlock);
    }

    auto* button = new QPushButton;
    button->setAutoDefault(false);
    button->setMinimumHeight(formControlMinimumHeight);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const auto show = [editor = host.editor, key, caption, shown = QPointer<QPushButton>(button),
                       captionPointer = QPointer<QLabel>(captionBlock)] {
        if (!shown) return;
        const std::string value = inspectionFieldText(editor->record(), key);
        // Escaped, so an ampersand in the value is shown and not taken as a shortcut mark; the
        // accessible name below gets the value unescaped.
        shown->setText(literalText(toQString(value)));
        shown->setAccessibleName(toQString(fieldButtonName(toUtf8(caption), value)));
        if (captionPointer && key == "original")
            markValid(captionPointer, measurementCaptionValid(editor->record(), key));
    };
    // Fills the button once now, then serves as the view for later changes of the key.
    show();
    host.views->add(key, show);
    // The callback is copied; if the host gave none, a click does nothing.
    QObject::connect(button, &QPushButton::clicked, button, [editField = host.editField, key, caption] {
        if (editField) editField(key, caption);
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
    // The row widget is its parent and deletes it, so no pointer is kept.
    new MethodRow(rowWidget, grid, host);
    append(panel, rowWidget);
}

}  // namespace pole::ui

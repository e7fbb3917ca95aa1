#include "Invoice/designer/ui/VariablesDialog.h"

#include "Invoice/designer/ui/DesignerControls.h"
#include "UI/ui/ContentDialog.h"

#include "Configuration/Text.h"
#include "Invoice/designer/VariableList.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QFrame>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace pole::ui {

namespace {

// Below this window width a row's "Remove" goes under its two boxes.
constexpr int narrowRows = 700;

// The rows of the variables dialog over the working copy; redrawn whole
// after each addition or removal.
struct VariableRows {
    std::vector<invoice::rules::Variable> working;
    QPointer<QWidget> rows;
    QPointer<QPushButton> add;
    bool narrow = false;
    std::function<QPushButton*(const QString&, std::function<void()>)> removeButton;

    void rebuild(const std::shared_ptr<VariableRows>& self) {
        if (add) add->setEnabled(working.size() < invoice::maxVariables);
        if (!rows) return;
        clearPanel(rows);
        const std::weak_ptr<VariableRows> weak = self;
        for (std::size_t i = 0; i < working.size(); ++i) {
            QWidget* boxes = stackPanel(10, Qt::Horizontal);
            text(boxes, QStringLiteral("Name"), working[i].name, 32,
                 [weak, i](std::string typed) {
                     if (auto me = weak.lock(); me && i < me->working.size()) me->working[i].name = trim(typed);
                 },
                 false, nullptr);
            text(boxes, QStringLiteral("Value or formula"), working[i].expression, 512,
                 [weak, i](std::string typed) {
                     if (auto me = weak.lock(); me && i < me->working.size()) me->working[i].expression = typed;
                 },
                 false, nullptr);
            QPushButton* remove = removeButton(QStringLiteral("Remove"), [weak, i] {
                auto me = weak.lock();
                if (!me || i >= me->working.size()) return;
                me->working.erase(me->working.begin() + static_cast<std::ptrdiff_t>(i));
                me->rebuild(me);
            });
            QWidget* row = stackPanel(8);
            if (narrow) {
                append(row, columns(boxes, {2, 5}, 10));
                append(row, remove);
            } else {
                append(boxes, remove);
                append(row, columns(boxes, {2, 5, 1}, 10));
            }
            delete boxes;  // its children went to the columns
            auto* border = new QFrame;
            border->setObjectName(QStringLiteral("variableRow"));
            border->setStyleSheet(
                QStringLiteral("#variableRow { border: none; border-left: 1px solid #D2D8E0; padding-left: 10px; }"));
            auto* layout = new QVBoxLayout(border);
            layout->setContentsMargins(10, 0, 0, 0);
            layout->addWidget(row);
            append(rows, border);
        }
    }
};

}  // namespace

QCoro::Task<std::optional<std::vector<invoice::rules::Variable>>> variablesDialog(DesignerControls& controls,
                                                                                   invoice::rules::Design design) {
    const auto held = controls.hold();
    {
        QWidget* window = controls.dialogOwner();
        const QSize root = window ? window->size() : QSize();
        auto rows = std::make_shared<VariableRows>();
        rows->working = design.variables;
        rows->narrow = root.width() < narrowRows;
        const std::weak_ptr<const void> owner = held;
        DesignerControls* shared = &controls;
        rows->removeButton = [owner, shared](const QString& text, std::function<void()> onClick) -> QPushButton* {
            return owner.lock() ? shared->action(text, std::move(onClick), DesignerControls::Color::Red)
                                : new QPushButton(text);
        };

        ScopedDialog dialog = controls.styleDialog(QStringLiteral("Invoice variables"));
        dialog->setMinimumWidth(std::clamp(root.width() - 64, 240, 960));
        QWidget* panel = stackPanel(12);
        label(panel,
              QStringLiteral("Give a value or calculation a name, then use that name in any item formula. Variables "
                             "use the selected invoice customer/date/job records before item conditions are applied."),
              14);
        label(panel,
              QStringLiteral("Examples: crew_factor = 1.5; rod_total = sum(boron_count); average_height = "
                             "avg(height). Names use letters, digits and underscores, and must start with a letter "
                             "or underscore."),
              13);
        rows->rows = stackPanel(10);
        append(panel, rows->rows);
        const std::weak_ptr<VariableRows> weakRows = rows;
        rows->add = controls.action(
            QStringLiteral("+ Add variable"),
            [weakRows] {
                auto me = weakRows.lock();
                if (!me || me->working.size() >= invoice::maxVariables) return;
                me->working.push_back({invoice::nextVariableName(me->working), "1"});
                me->rebuild(me);
            },
            DesignerControls::Color::Blue);
        append(panel, rows->add);
        QLabel* error = wrappedText(QString());
        error->setObjectName(QStringLiteral("variablesError"));
        error->setStyleSheet(QStringLiteral("color: #BE0000;"));
        append(panel, error);
        qobject_cast<QBoxLayout*>(panel->layout())->addStretch(1);
        rows->rebuild(rows);

        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setAccessibleName(QStringLiteral("Invoice variables"));
        scroll->setWidget(panel);
        scroll->setMaximumHeight(std::max(root.height() - 240, 180));
        DesignerControls::setDialogContent(*dialog, scroll);
        dialog->setPrimaryButtonText(QStringLiteral("Accept variables"));
        dialog->setCloseButtonText(QStringLiteral("Cancel"));
        dialog->setPrimaryButtonClick([design, rows, error, scroll](ContentDialogButtonClickEventArgs& args) {
            try {
                invoice::checkVariables(design, rows->working);
            } catch (const std::exception& refusal) {
                const QString text = toQString(refusal.what());
                error->setText(text);
                error->setAccessibleName(text);
                args.cancel = true;
                QMetaObject::invokeMethod(
                    scroll, [scroll, error] { scroll->ensureWidgetVisible(error); }, Qt::QueuedConnection);
            }
        });

        const ContentDialogResult result = co_await controls.presenter()(*dialog);
        dialog.reset();
        if (result != ContentDialogResult::Primary) co_return std::nullopt;
        co_return rows->working;
    }
}

}  // namespace pole::ui

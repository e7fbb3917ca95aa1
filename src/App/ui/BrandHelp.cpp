/*
 * Shows a brand catalog as a scrolling list of codes and names. Where the title and mode lead to a
 * field that can be picked for, the rows are buttons, and the chosen code is written into the
 * current record once the dialog has closed. Otherwise the list is for reading only.
 */
#include "App/ui/BrandHelp.h"

#include "App/HandheldRecord.h"
#include "App/ui/Dialogs.h"
#include "App/ui/MainWindow.h"
#include "App/ui/ScreenParts.h"
#include "Entry/BrandChoice.h"
#include "Entry/ui/PoleFormWidgets.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

#include <memory>
#include <system_error>

namespace pole {
namespace {

constexpr int codeColumnWidth = 54;
// Shared by the row buttons and the header, so their columns line up: the names start at 8 + 54 +
// 20 = 82 px in a pickable list, and at 54 + 20 = 74 px in a plain one.
constexpr QMargins rowPadding(8, 8, 8, 8);

// Code beside name: a 54 px code column and a wrapping name column.
QWidget* brandRow(const QString& code, const QString& name, bool bold) {
    auto* row = new QWidget;
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(20);
    grid->setColumnMinimumWidth(0, codeColumnWidth);
    grid->setColumnStretch(1, 1);
    QLabel* codeText = ui::wrappedText(code);
    // A code stays on one line in its fixed column; only the name may wrap.
    codeText->setWordWrap(false);
    codeText->setFixedWidth(codeColumnWidth);
    QLabel* nameText = ui::wrappedText(name);
    for (QLabel* text : {codeText, nameText}) {
        QFont font = text->font();
        font.setBold(bold);
        text->setFont(font);
    }
    grid->addWidget(codeText, 0, 0);
    grid->addWidget(nameText, 0, 1);
    return row;
}

}  // namespace

// The arguments are taken by value because the coroutine goes on using them after the caller has
// moved on.
Detached brandHelpDialog(BrandHelpParts parts, QString title, std::vector<Brand> catalog,
                         std::function<void()> showPole) {
    try {
        ui::ScopedDialog dialog(parts.dialogs.window());
        dialog->setTitle(title);
        dialog->setCloseButtonText(QStringLiteral("Close"));
        const BrandHelpTarget target = brandHelpTarget(ui::toUtf8(title), parts.inForce.settings().mode);
        // Shared by the row buttons and this coroutine, so the pick is still there after the
        // dialog and its buttons are gone.
        auto chosen = std::make_shared<std::string>();

        QWidget* panel = ui::stackPanel(12);
        QWidget* header = brandRow(QStringLiteral("Code"), QStringLiteral("Name"), true);
        // Over the rows' own text when the rows are buttons with their padding.
        if (target.pickable) header->layout()->setContentsMargins(rowPadding.left(), 0, rowPadding.right(), 0);
        ui::append(panel, header);
        for (const auto& brand : catalog) {
            const QString code = ui::toQString(brand.code);
            const QString name = ui::toQString(brand.name);
            if (!target.pickable) {
                ui::append(panel, brandRow(code, name, false));
                continue;
            }
            auto* button = new ui::ContentButton(brandRow(code, name, false), rowPadding);
            button->setAccessibleName(code + QLatin1Char(' ') + name);
            // A pick closes the dialog by rejecting it, just as a dismissal would, so the dialog's
            // result cannot tell the two apart; the code in `chosen` does. The dialog pointer is
            // checked because the dialog may already be gone.
            QObject::connect(button, &QPushButton::clicked, button,
                             [chosen, code = brand.code, dialog = dialog.pointer()] {
                                 *chosen = code;
                                 if (dialog) dialog->reject();
                             });
            ui::append(panel, button);
        }
        auto* scroller = new QScrollArea;
        scroller->setWidgetResizable(true);
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A longer catalog scrolls inside 450 px instead of stretching the dialog.
        scroller->setMaximumHeight(450);
        scroller->setWidget(panel);
        dialog->setContent(scroller);

        co_await parts.dialogs.showDialog(*dialog);
        // The dialog goes before the record changes and the pole screen is shown again.
        dialog.reset();
        // Still empty when the dialog was closed without a pick; the record is then left alone.
        if (chosen->empty()) co_return;
        // The pole screen is shown again only if the record reports that the change was applied.
        if (parts.record.apply(fieldChange(target.fieldKey, *chosen))) showPole();
    } catch (const std::system_error& error) {
        parts.status.write(QStringLiteral("Cannot open additional information: ") + ui::toQString(error.what()));
    }
}

}  // namespace pole

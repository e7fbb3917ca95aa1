#include "App/ui/PoleScreen.h"

#include "App/ui/App.h"
#include "App/ui/MainWindow.h"
#include "Configuration/CustomFields.h"
#include "Configuration/Folders.h"
#include "Entry/HandheldIcons.h"
#include "Entry/PoleForm.h"
#include "Entry/ui/PoleForm.h"
#include "Entry/ui/PoleFormWidgets.h"
#include "Records/HeaderRules.h"
#include "UI/WidgetRules.h"
#include "UI/ui/Widgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <exception>

namespace pole {
namespace {

QWidget* noted(ui::GraphicButton* button, const char* note) {
    button->setMinimumHeight(ui::formControlMinimumHeight);
    return ui::withNote(button, QString::fromLatin1(note), false);
}

void topRow(ScreenContext& context) {
    auto* row = new QWidget;
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setColumnStretch(0, 1);

    ui::GraphicButton* copy = ui::graphicButton(handheldIcon("copy last_001.png"), QStringLiteral("Copy Previous Record"), 80);
    copy->setFixedWidth(80);
    QObject::connect(copy, &QPushButton::clicked, copy, [&context] { context.actions().copyPrevious(); });
    grid->addWidget(noted(copy, "COPY PREV"), 0, 0, Qt::AlignLeft);

    ui::GraphicButton* back = ui::graphicButton(handheldIcon("back_001.png"), QStringLiteral("Back to Home"), 80);
    back->setFixedWidth(80);
    QObject::connect(back, &QPushButton::clicked, back, [&context] { context.navigator().showHome(); });
    grid->addWidget(noted(back, "BACK"), 0, 1);
    ui::append(context.screens().content(), row);
}

// Whether CUSTOM FIELDS is offered; a layout that cannot be read is shown
// as a line of the screen and offers nothing.
bool offersCustomFields(ScreenContext& context) {
    if (context.settings().groundingEnabled || context.settings().clearancesEnabled || context.settings().edmEnabled)
        return true;
    try {
        return !config::loadCustomFieldDefinitions().empty();
    } catch (const std::exception& error) {
        context.screens().addText(ui::toQString(error.what()));
        return false;
    }
}

void bottomRow(ScreenContext& context) {
    QWidget* row = ui::stackPanel();
    if (offersCustomFields(context)) {
        auto* custom = new QPushButton(QStringLiteral("CUSTOM FIELDS"));
        custom->setAccessibleName(custom->text());
        custom->setAutoDefault(false);
        custom->setMinimumHeight(ui::formControlMinimumHeight);
        QObject::connect(custom, &QPushButton::clicked, custom, [&context] {
            try {
                context.navigator().showExtensionFields();
            } catch (const std::exception& error) {
                context.notify(QStringLiteral("Custom fields"), ui::toQString(error.what()));
            }
        });
        ui::append(row, custom);
    }
    ui::GraphicButton* next = ui::graphicButton(handheldIcon("simple-continue.png"), QStringLiteral("Continue to Notes"), 80);
    QObject::connect(next, &QPushButton::clicked, next, [&context] { context.actions().checkRecord(); });
    ui::append(row, noted(next, "NEXT"));
    ui::appendColumns(context.screens().content(), row, {1, 1}, ui::weightedRowSpacing);
}

// The keypad edit of one field, which updates the field's button and
// caption once saved; the record stays as it was when the save fails.
ui::Detached editPoleField(ScreenContext& context, std::string key, QString caption, QPointer<QPushButton> button,
                           QPointer<QLabel> captionBlock) {
    const std::int64_t recordId = context.current().id;
    const std::optional<QString> accepted =
        co_await context.actions().numericDialog(context.current(), key, caption, nullptr);
    if (!accepted || context.current().id != recordId) co_return;
    const Inspection before = context.current();
    applyPoleFieldEdit(context.current(), key, ui::toUtf8(*accepted));
    if (!context.actions().saveCurrentInspection()) {
        context.setCurrent(before);
        co_return;
    }
    if (button) {
        button->setText(*accepted);
        button->setAccessibleName(ui::toQString(fieldButtonName(ui::toUtf8(caption), ui::toUtf8(*accepted))));
    }
    if (captionBlock && (key == "original" || key == "vintage")) ui::markValid(captionBlock, true);
}

}  // namespace

PoleScreen::PoleScreen(ScreenContext& context, const ReferenceWarnings& warnings) {
    for (const auto& line : plssSummaryLines(context.current())) context.screens().addText(ui::toQString(line));
    topRow(context);
    if (!warnings.brand.empty()) {
        context.screens().addText(QStringLiteral("Brand assets unavailable; retained reference data is shown. ") +
                                  ui::toQString(warnings.brand));
    }

    ui::PoleFormOptions options;
    options.changed = [&context] { context.actions().saveCurrentInspection(); };
    options.helpIcon = assetsDirectory() / "help-tooltip.svg";
    options.brandHelp = [&context](const QString& caption, const std::vector<Brand>& brands) {
        showBrandHelp(context, caption, brands);
    };
    options.reference = context.window() ? context.window()->centralWidget() : nullptr;
    options.editDate = [&context](QPushButton* button, QLabel* caption) {
        editPoleField(context, "vintage", QStringLiteral("Date"), button, caption);
    };
    options.editConstruction = [&context] { context.actions().editConstruction(); };
    options.editField = [&context](const std::string& key, const QString& caption, QPushButton* button, QLabel* block) {
        editPoleField(context, key, caption, button, block);
    };
    options.multipleMethods = context.settings().acceptMultipleInspectionMethods;
    options.calculatorEnabled = context.settings().circCalcEnabled;
    options.calculator = [&context] { context.actions().editCalculator(); };
    ui::poleForm(context.screens().content(), context.current(), *context.database(), std::move(options));

    bottomRow(context);
}

void App::showPole() {
    if (current().header.inspector.empty()) current().header.inspector = settings().inspector;
    screens().enter<PoleScreen>(context(), referenceWarnings);
}

}  // namespace pole

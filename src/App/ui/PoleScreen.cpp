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

void topRow(App& app) {
    auto* row = new QWidget;
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setColumnStretch(0, 1);

    ui::GraphicButton* copy = ui::graphicButton(handheldIcon("copy last_001.png"), QStringLiteral("Copy Previous Record"), 80);
    copy->setFixedWidth(80);
    QObject::connect(copy, &QPushButton::clicked, copy, [&app] { app.copyPrevious(); });
    grid->addWidget(noted(copy, "COPY PREV"), 0, 0, Qt::AlignLeft);

    ui::GraphicButton* back = ui::graphicButton(handheldIcon("back_001.png"), QStringLiteral("Back to Home"), 80);
    back->setFixedWidth(80);
    QObject::connect(back, &QPushButton::clicked, back, [&app] { app.showHome(); });
    grid->addWidget(noted(back, "BACK"), 0, 1);
    ui::append(app.screens.content(), row);
}

// Whether CUSTOM FIELDS is offered; a layout that cannot be read is shown
// as a line of the screen and offers nothing.
bool offersCustomFields(App& app) {
    if (app.settings.groundingEnabled || app.settings.clearancesEnabled || app.settings.edmEnabled) return true;
    try {
        return !config::loadCustomFieldDefinitions().empty();
    } catch (const std::exception& error) {
        app.screens.addText(ui::toQString(error.what()));
        return false;
    }
}

void bottomRow(App& app) {
    QWidget* row = ui::stackPanel();
    if (offersCustomFields(app)) {
        auto* custom = new QPushButton(QStringLiteral("CUSTOM FIELDS"));
        custom->setAccessibleName(custom->text());
        custom->setAutoDefault(false);
        custom->setMinimumHeight(ui::formControlMinimumHeight);
        QObject::connect(custom, &QPushButton::clicked, custom, [&app] {
            try {
                app.showExtensionFields();
            } catch (const std::exception& error) {
                app.notify(QStringLiteral("Custom fields"), ui::toQString(error.what()));
            }
        });
        ui::append(row, custom);
    }
    ui::GraphicButton* next = ui::graphicButton(handheldIcon("simple-continue.png"), QStringLiteral("Continue to Notes"), 80);
    QObject::connect(next, &QPushButton::clicked, next, [&app] { app.checkRecord(); });
    ui::append(row, noted(next, "NEXT"));
    ui::appendColumns(app.screens.content(), row, {1, 1}, ui::weightedRowSpacing);
}

}  // namespace

PoleScreen::PoleScreen(App& app) {
    for (const auto& line : plssSummaryLines(app.current)) app.screens.addText(ui::toQString(line));
    topRow(app);
    if (!app.referenceWarnings.brand.empty()) {
        app.screens.addText(QStringLiteral("Brand assets unavailable; retained reference data is shown. ") +
                            ui::toQString(app.referenceWarnings.brand));
    }

    ui::PoleFormOptions options;
    options.changed = [&app] { app.saveCurrentInspection(); };
    options.helpIcon = assetsDirectory() / "help-tooltip.svg";
    options.brandHelp = [&app](const QString& caption, const std::vector<Brand>& brands) {
        app.showBrandHelp(caption, brands);
    };
    options.reference = app.window ? app.window->centralWidget() : nullptr;
    options.editDate = [&app](QPushButton* button, QLabel* caption) {
        app.editPoleField("vintage", QStringLiteral("Date"), button, caption);
    };
    options.editConstruction = [&app] { app.editConstruction(); };
    options.editField = [&app](const std::string& key, const QString& caption, QPushButton* button, QLabel* block) {
        app.editPoleField(key, caption, button, block);
    };
    options.multipleMethods = app.settings.acceptMultipleInspectionMethods;
    options.calculatorEnabled = app.settings.circCalcEnabled;
    options.calculator = [&app] { app.editCalculator(); };
    ui::poleForm(app.screens.content(), app.current, *app.database, std::move(options));

    bottomRow(app);
}

void App::showPole(bool) {
    if (current.header.inspector.empty()) current.header.inspector = settings.inspector;
    screens.enter<PoleScreen>(*this);
}

ui::Detached App::editPoleField(std::string key, QString caption, QPointer<QPushButton> button,
                                QPointer<QLabel> captionBlock) {
    const std::int64_t recordId = current.id;
    const std::optional<QString> accepted = co_await numericDialog(current, key, caption, nullptr);
    if (!accepted || current.id != recordId) co_return;
    const Inspection before = current;
    applyPoleFieldEdit(current, key, ui::toUtf8(*accepted));
    if (!saveCurrentInspection()) {
        current = before;
        co_return;
    }
    if (button) {
        button->setText(*accepted);
        button->setAccessibleName(ui::toQString(fieldButtonName(ui::toUtf8(caption), ui::toUtf8(*accepted))));
    }
    if (captionBlock && (key == "original" || key == "vintage")) ui::markValid(captionBlock, true);
}

}  // namespace pole

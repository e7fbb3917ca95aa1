#include "App/ui/PoleScreen.h"

#include "App/ReferenceWarnings.h"
#include "Configuration/CustomFields.h"
#include "Configuration/Folders.h"
#include "Entry/HandheldIcons.h"
#include "Entry/PoleForm.h"
#include "Entry/ui/PoleForm.h"
#include "Entry/ui/PoleFormWidgets.h"
#include "Records/HeaderRules.h"
#include "UI/Detached.h"
#include "UI/WidgetRules.h"
#include "UI/ui/Widgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <exception>

namespace pole {
namespace {

QWidget* notedButton(ui::GraphicButton* button, const char* note) {
    button->setMinimumHeight(formControlMinimumHeight);
    return ui::withNote(button, QString::fromLatin1(note), false);
}

void topRow(const PoleContext& context) {
    auto* row = new QWidget;
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setColumnStretch(0, 1);

    ui::GraphicButton* copy = ui::graphicButton(handheldIcon("copy last_001.png"), QStringLiteral("Copy Previous Record"), 80);
    copy->setFixedWidth(80);
    QObject::connect(copy, &QPushButton::clicked, copy, reporting(context.copyPrevious));
    grid->addWidget(notedButton(copy, "COPY PREV"), 0, 0, Qt::AlignLeft);

    ui::GraphicButton* back = ui::graphicButton(handheldIcon("back_001.png"), QStringLiteral("Back to Home"), 80);
    back->setFixedWidth(80);
    QObject::connect(back, &QPushButton::clicked, back, reporting(context.showHome));
    grid->addWidget(notedButton(back, "BACK"), 0, 1);
    ui::append(context.content, row);
}

// Whether CUSTOM FIELDS is offered; a layout that cannot be read is shown
// as a line of the screen and offers nothing.
bool offersCustomFields(const PoleContext& context) {
    if (context.settings.groundingEnabled || context.settings.clearancesEnabled || context.settings.edmEnabled)
        return true;
    try {
        return !config::loadCustomFieldDefinitions().empty();
    } catch (const std::exception& error) {
        context.addText(ui::toQString(error.what()));
        return false;
    }
}

void bottomRow(const PoleContext& context) {
    QWidget* row = ui::stackPanel();
    if (offersCustomFields(context)) {
        auto* custom = new QPushButton(QStringLiteral("CUSTOM FIELDS"));
        custom->setAccessibleName(custom->text());
        custom->setAutoDefault(false);
        custom->setMinimumHeight(formControlMinimumHeight);
        QObject::connect(custom, &QPushButton::clicked, custom, [show = context.showExtensionFields, notify = context.notify] {
            try {
                show();
            } catch (const std::exception& error) {
                notify(QStringLiteral("Custom fields"), ui::toQString(error.what()));
            }
        });
        ui::append(row, custom);
    }
    ui::GraphicButton* next = ui::graphicButton(handheldIcon("simple-continue.png"), QStringLiteral("Continue to Notes"), 80);
    QObject::connect(next, &QPushButton::clicked, next, reporting(context.checkRecord));
    ui::append(row, notedButton(next, "NEXT"));
    ui::appendColumns(context.content, row, {1, 1}, weightedRowSpacing);
}

// The keypad edit of one field, sent to the record's owner once accepted
// (unless another record became current meanwhile).
Detached editPoleField(RecordEditor& editor, PoleContext::NumericDialog numericDialog, std::string key,
                       QString caption) {
    const std::int64_t recordId = editor.record().id;
    const std::optional<QString> accepted = co_await numericDialog(editor.record(), key, caption);
    if (!accepted || editor.record().id != recordId) co_return;
    editor.apply({key, [key, value = ui::toUtf8(*accepted)](Inspection& record) {
                      applyPoleFieldEdit(record, key, value);
                  }});
}

}  // namespace

PoleScreen::PoleScreen(PoleContext context, const ReferenceWarnings& warnings) {
    RecordEditor& editor = context.record;
    for (const auto& line : plssSummaryLines(editor.record())) context.addText(ui::toQString(line));
    topRow(context);
    if (!warnings.brand.empty()) {
        context.addText(QStringLiteral("Brand assets unavailable; retained reference data is shown. ") +
                        ui::toQString(warnings.brand));
    }

    ui::PoleFormOptions options;
    options.helpIcon = assetsDirectory() / "help-tooltip.svg";
    options.brandHelp = context.brandHelp;
    options.reference = context.reference;
    options.editDate = [&editor, keypad = context.numericDialog] {
        editPoleField(editor, keypad, "vintage", QStringLiteral("Date"));
    };
    options.editConstruction = context.editConstruction;
    options.editField = [&editor, keypad = context.numericDialog](const std::string& key, const QString& caption) {
        editPoleField(editor, keypad, key, caption);
    };
    options.multipleMethods = context.settings.acceptMultipleInspectionMethods;
    options.calculatorEnabled = context.settings.circCalcEnabled;
    options.calculator = context.editCalculator;
    ui::poleForm(context.content, editor, views_, *context.database, std::move(options));
    changes_ = editor.subscribe([this](const std::string& key) { views_.refresh(key); });

    bottomRow(context);
}

}  // namespace pole

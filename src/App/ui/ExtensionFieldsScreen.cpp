#include "App/ui/ExtensionFieldsScreen.h"

#include "App/ui/App.h"
#include "Entry/HandheldIcons.h"
#include "Entry/ui/ExtensionFieldsForm.h"
#include "UI/ui/Widgets.h"

#include <QPushButton>

namespace pole {
namespace {

// Checks every value, saves the copy and makes it the current record; a
// refusal or a failed save keeps everything as it is.
void backToPole(ScreenContext& context, const ui::ExtensionFieldsForm& form) {
    try {
        Inspection copy = form.collect();
        if (context.database()) context.database()->saveInspection(copy);
        context.setCurrent(std::move(copy));
    } catch (const std::exception& error) {
        context.notify(QStringLiteral("Custom fields"), ui::toQString(error.what()));
        return;
    }
    context.navigator().showPole();
}

}  // namespace

// The layout is read first: a refused one is shown under "Custom fields"
// and leaves the screen shown as it was.
void App::showExtensionFields() {
    std::vector<config::CustomField> layout;
    try {
        layout = config::loadCustomFieldDefinitions();
    } catch (const std::exception& error) {
        notify(QStringLiteral("Custom fields"), ui::toQString(error.what()));
        return;
    }
    screens().enter<ExtensionFieldsScreen>(context(), std::move(layout));
}

// BACK holds the form, not the screen, which showing the pole screen ends.
ExtensionFieldsScreen::ExtensionFieldsScreen(ScreenContext& context, std::vector<config::CustomField> layout) {
    QWidget* content = context.screens().content();
    form_ = std::make_shared<ui::ExtensionFieldsForm>(
        content,
        ui::ExtensionFieldsForm::Measurements{context.settings().groundingEnabled, context.settings().clearancesEnabled,
                                              context.settings().edmEnabled},
        std::move(layout), context.current());
    ui::GraphicButton* back = ui::graphicButton(handheldIcon("back_001.png"), QStringLiteral("Back to Pole Info"), 64);
    QObject::connect(back, &QPushButton::clicked, back, [&context, form = form_] { backToPole(context, *form); });
    ui::append(content, ui::withNote(back, QStringLiteral("BACK"), false));
}

ExtensionFieldsScreen::~ExtensionFieldsScreen() = default;

}  // namespace pole

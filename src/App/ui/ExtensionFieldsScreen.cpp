#include "App/ui/ExtensionFieldsScreen.h"

#include "Entry/HandheldIcons.h"
#include "Entry/ui/ExtensionFieldsForm.h"
#include "UI/Detached.h"
#include "UI/ui/Widgets.h"

#include <QPushButton>

#include <functional>
#include <utility>

namespace pole {
namespace {

// Only the ways out of the screen are kept past its construction.
struct WaysBack {
    std::function<void(const Inspection& copy)> keep;
    std::function<void(const QString& title, const QString& text)> notify;
    std::function<void()> showPole;
};

// Checks every value and saves the copy's values into the current record;
// a refusal or a failed save keeps everything as it is.
void backToPole(const WaysBack& context, const ui::ExtensionFieldsForm& form) {
    try {
        context.keep(form.collect());
    } catch (const std::exception& error) {
        context.notify(QStringLiteral("Custom fields"), ui::toQString(error.what()));
        return;
    }
    context.showPole();
}

}  // namespace

// BACK holds the form, not the screen, which showing the pole screen ends.
ExtensionFieldsScreen::ExtensionFieldsScreen(ExtensionFieldsContext context, std::vector<config::CustomField> layout) {
    form_ = std::make_shared<ui::ExtensionFieldsForm>(context.content, context.measurements, std::move(layout),
                                                      context.record);
    ui::GraphicButton* back = ui::graphicButton(handheldIcon("back_001.png"), QStringLiteral("Back to Pole Info"), 64);
    WaysBack ways{std::move(context.keep), std::move(context.notify), std::move(context.showPole)};
    QObject::connect(back, &QPushButton::clicked, back,
                     reporting([ways = std::move(ways), form = form_] { backToPole(ways, *form); }));
    ui::append(context.content, ui::withNote(back, QStringLiteral("BACK"), false));
}

ExtensionFieldsScreen::~ExtensionFieldsScreen() = default;

}  // namespace pole

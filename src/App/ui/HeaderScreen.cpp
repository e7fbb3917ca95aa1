#include "App/ui/HeaderScreen.h"

#include "App/ui/App.h"
#include "Configuration/Catalogs.h"
#include "Configuration/Folders.h"
#include "Configuration/Text.h"
#include "Configuration/WeatherText.h"
#include "Entry/HandheldIcons.h"
#include "Entry/HeaderForm.h"
#include "Entry/ui/HeaderForm.h"
#include "UI/ui/Widgets.h"

#include <QLabel>

namespace pole {
namespace {

void setStatus(ScreenContext& context, const std::string& text) {
    context.status().write(ui::toQString(text));
}

// The settings' customer, else the names of "Customers.xml" in force with
// the settings' customer last when the file lacks it.
std::vector<std::string> customerList(ScreenContext& context) {
    std::optional<std::vector<std::string>> names;
    try {
        names.emplace();
        for (const config::Customer& customer : config::readCustomers(assetsDirectory() / "Customers.xml"))
            names->push_back(customer.name);
    } catch (const std::exception& error) {
        names.reset();
        context.notify(QStringLiteral("Customer list unavailable"), ui::toQString(error.what()));
    }
    return customerChoices(context.settings().customer, names);
}

QWidget* iconButton(const char* image, const char* name, const char* note, std::function<void()> action) {
    ui::GraphicButton* button = ui::graphicButton(handheldIcon(image), QString::fromUtf8(name), 80);
    QObject::connect(button, &QPushButton::clicked, button, std::move(action));
    return ui::withNote(button, QString::fromUtf8(note), false);
}

}  // namespace

void App::showHeader() {
    if (!database()) return;
    try {
        if (current().id == 0) {
            Inspection created = database()->createInspection();
            created.header.customer = settings().customer;
            database()->saveInspection(created);
            setCurrent(std::move(created));
        }
    } catch (const std::exception& error) {
        setStatus(context(), error.what());
        return;
    }
    if (current().status != InspectionStatus::Completed && trim(current().header.inspector).empty() &&
        !trim(settings().inspector).empty()) {
        current().header.inspector = settings().inspector;
        if (!saveCurrentInspection()) return;
    }
    screens().enter<HeaderScreen>(context());
}

bool App::headerValid() const {
    return headerContinues(current(), settings().inspector, settings().timeZone);
}

void App::refreshHeaderContinue() {
    if (auto* header = screens().shown<HeaderScreen>()) header->refreshContinue();
}

HeaderScreen::HeaderScreen(ScreenContext& context) : context_(context) {
    QWidget* content = context.screens().content();
    const std::vector<std::string> customers = customerList(context);

    QWidget* forward = iconButton("simple-continue.png", "Continue to Pole Info", "CONTINUE", [&context] {
        if (context.actions().headerValid() && context.actions().saveCurrentInspection())
            context.navigator().showPole();
    });
    continue_ = forward;
    if (context.settings().gpsEnabled && context.settings().advancedWeatherData) {
        weatherLine_ = ui::wrappedText(QString());
        weatherLine_->setObjectName("weatherLine");
        context.actions().showWeatherStatus();
        showWeatherLine();
    }
    ui::headerForm(
        content, context.current(),
        [&context] {
            context.actions().saveCurrentInspection();
            context.actions().refreshHeaderContinue();
        },
        [&context](std::string message) { setStatus(context, message); }, customers, weatherLine_);

    QWidget* back = iconButton("back_001.png", "Back to Home", "BACK", [&context] { context.navigator().showHome(); });
    QWidget* row = ui::stackPanel();
    ui::append(row, back);
    ui::append(row, forward);
    ui::append(content, ui::columns(row, {1, 1}, 8));
    delete row;
    refreshContinue();
    if (weatherLine_) context.actions().refreshWeather();
}

void HeaderScreen::showWeatherLine() {
    if (weatherLine_) {
        const std::string condition = weather::conditionText(context_.current().header.weather);
        weatherLine_->setText(ui::toQString("Weather: " + (condition.empty() ? "Unavailable" : condition)));
    }
}

void HeaderScreen::refreshContinue() {
    if (continue_) continue_->setVisible(context_.actions().headerValid());
}

}  // namespace pole

/*
 * Builds the header form of the current record and keeps it in step with that record. The
 * constructor reads the customer choices, creates the form, subscribes to record changes and lays
 * out BACK and CONTINUE. Each change then refreshes the views of its key, the weather line where
 * it applies, and whether CONTINUE is shown. The weather line exists only when both GPS and
 * advanced weather data are on.
 */
#include "App/ui/HeaderScreen.h"

#include "App/ui/ScreenParts.h"
#include "Configuration/Catalogs.h"
#include "Configuration/Folders.h"
#include "Configuration/Text.h"
#include "Configuration/WeatherText.h"
#include "Entry/HandheldIcons.h"
#include "Entry/HeaderForm.h"
#include "Entry/ui/HeaderForm.h"
#include "UI/Detached.h"
#include "UI/ui/Widgets.h"

#include <QLabel>

#include <utility>

namespace pole {
namespace {

void setStatus(StatusLine& status, const std::string& text) {
    status.write(ui::toQString(text));
}

// The settings' customer, else the names of "Customers.xml" in force with
// the settings' customer last when the file lacks it.
std::vector<std::string> customerList(const HeaderContext& context) {
    // No value means the file could not be read, which is different from a file that lists no
    // customers. A failure halfway through also drops the names already collected.
    std::optional<std::vector<std::string>> names;
    try {
        names.emplace();
        for (const config::Customer& customer : config::readCustomers(assetsDirectory() / "Customers.xml"))
            names->push_back(customer.name);
    } catch (const std::exception& error) {
        names.reset();
        context.notify(QStringLiteral("Customer list unavailable"), ui::toQString(error.what()));
    }
    return customerChoices(context.settings.customer, names);
}

QWidget* iconButton(const char* image, const char* name, const char* note, std::function<void()> action) {
    ui::GraphicButton* button = ui::graphicButton(handheldIcon(image), QString::fromUtf8(name), 80);
    QObject::connect(button, &QPushButton::clicked, button, reporting(std::move(action)));
    return ui::withNote(button, QString::fromUtf8(note), false);
}

}  // namespace

HeaderScreen::HeaderScreen(HeaderContext context) : context_(std::move(context)) {
    QWidget* content = context_.content;
    const std::vector<std::string> customers = customerList(context_);
    StatusLine& status = context_.status;

    QWidget* forward = iconButton("simple-continue.png", "Continue to Pole Info", "CONTINUE",
                                  [valid = context_.headerValid, save = context_.saveCurrentInspection,
                                   showPole = context_.showPole] {
                                      // The checks run in this order: an invalid header is not
                                      // saved, and the pole screen opens only after a successful
                                      // save. The calls are held as copies, so the click does not
                                      // depend on this screen.
                                      if (valid() && save()) showPole();
                                  });
    // This is the whole cell, so the caption disappears together with the button.
    continue_ = forward;
    if (context_.settings.gpsEnabled && context_.settings.advancedWeatherData) {
        weatherLine_ = ui::wrappedText(QString());
        weatherLine_->setObjectName("weatherLine");
        context_.showWeatherStatus();
        showWeatherLine();
    }
    // The form gets the views and the weather line, which is null when the settings do not ask for
    // one.
    ui::headerForm(content, context_.record, views_, [&status](std::string message) { setStatus(status, message); },
                   customers, weatherLine_);
    // The callback uses this screen, so the subscription is kept as a member and ends with it. A
    // change of the whole record may carry new weather too, hence the second key.
    changes_ = context_.record.subscribe([this](const std::string& key) {
        views_.refresh(key);
        if (key == "weather" || key == wholeRecord) showWeatherLine();
        refreshContinue();
    });

    QWidget* back = iconButton("back_001.png", "Back to Home", "BACK", context_.showHome);
    QWidget* row = ui::stackPanel();
    ui::append(row, back);
    ui::append(row, forward);
    ui::append(content, ui::columns(row, {1, 1}, 8));
    delete row;
    // Sets the first state, since the subscription acts only on later changes.
    refreshContinue();
    // Asked last, so that a reading that changes the record finds the line and the subscription in
    // place.
    if (weatherLine_) context_.refreshWeather();
}

void HeaderScreen::showWeatherLine() {
    if (weatherLine_) {
        const std::string condition = weather::conditionText(context_.record.record().header.weather);
        weatherLine_->setText(ui::toQString("Weather: " + (condition.empty() ? "Unavailable" : condition)));
    }
}

void HeaderScreen::refreshContinue() {
    if (continue_) continue_->setVisible(context_.headerValid());
}

}  // namespace pole

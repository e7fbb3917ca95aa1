/*
 * Puts up one advisory dialog and ends when it is answered. The dialog is a local of the
 * coroutine, so it stays alive until the presenter's awaited call returns.
 */
#include "Weather/ui/WeatherAdvisory.h"

#include "UI/ui/ContentDialog.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QLabel>

namespace pole::weather {

Detached showWeatherAdvisory(ui::DialogPresenter presenter, QPointer<QWidget> owner, QString text) {
    ui::ScopedDialog dialog(owner);
    dialog->setTitle(QStringLiteral("Weather Advisory"));
    QLabel* content = ui::wrappedText(text);
    content->setObjectName("weatherAdvisoryText");
    dialog->setContent(content);
    dialog->setCloseButtonText(QStringLiteral("OKAY"));
    co_await presenter(*dialog);
}

}  // namespace pole::weather

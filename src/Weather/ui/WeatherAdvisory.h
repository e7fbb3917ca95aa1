#pragma once

#include "UI/Detached.h"
#include "UI/ui/DialogPresenter.h"

#include <QPointer>
#include <QString>

class QWidget;

namespace pole::weather {

// "Weather Advisory" with the text and OKAY, through the presenter; nobody
// waits for it.
Detached showWeatherAdvisory(ui::DialogPresenter presenter, QPointer<QWidget> owner, QString text);

}  // namespace pole::weather

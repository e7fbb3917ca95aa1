/*
 * Turns a tint into a style sheet and size rules for a push button. tintedButton makes its button
 * and passes it through applyTint, so new buttons and those made elsewhere get the same look.
 */
#include "Documentation/ui/TintedButton.h"

#include "UI/WidgetRules.h"
#include "UI/ui/Widgets.h"

#include <QPushButton>

namespace pole::ui {
namespace {

struct Colours {
    const char* background;
    const char* text;
};

// Neutral breaks out to the last return, which also serves a value outside the enum. With no
// default case, a compiler can warn when a new tint is not handled.
Colours coloursOf(ButtonTint tint) {
    switch (tint) {
    case ButtonTint::Confirm: return {"#147337", "#FFFFFF"};
    case ButtonTint::Destructive: return {"#BE0000", "#FFFFFF"};
    case ButtonTint::Attention: return {"#FFD340", "#192028"};
    case ButtonTint::Plain: return {"transparent", "#192028"};
    case ButtonTint::Neutral: break;
    }
    return {"#D3D7DC", "#192028"};
}

}  // namespace

void applyTint(QPushButton* button, ButtonTint tint) {
    const Colours colours = coloursOf(tint);
    const bool plain = tint == ButtonTint::Plain;
    // Only the enabled states are styled, so a disabled button keeps the
    // style's own disabled look.
    button->setStyleSheet(QStringLiteral("QPushButton:enabled, QPushButton:enabled:hover, QPushButton:enabled:pressed"
                                         " { background-color: %1; color: %2; border: none; %3 }")
                              .arg(QLatin1String(colours.background), QLatin1String(colours.text),
                                   plain ? QStringLiteral("padding: 0px;")
                                         : QStringLiteral("border-radius: 4px; padding: 6px 12px;")));
    // In a QDialog push buttons are auto-default, so Enter could press one that merely has the
    // focus.
    button->setAutoDefault(false);
    button->setMinimumHeight(formControlMinimumHeight);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The button has no parent yet; the caller must place it in a layout or otherwise own it.
QPushButton* tintedButton(const QString& text, ButtonTint tint) {
    auto* button = new QPushButton;
    setCaption(button, text);
    applyTint(button, tint);
    return button;
}

}  // namespace pole::ui

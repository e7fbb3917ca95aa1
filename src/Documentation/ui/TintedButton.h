#pragma once

#include <QString>

class QPushButton;

namespace pole::ui {

// Colours of the construction dialogs' buttons. Hover and press keep them;
// only a disabled button looks different.
enum class ButtonTint {
    Neutral,      // #D3D7DC on #192028 text
    Confirm,      // #147337, white text
    Destructive,  // #BE0000, white text
    Attention,    // #FFD340, #192028 text
    Plain,        // transparent, no border or padding (picture buttons)
};

// A full-width button at least 48 high; its text is also its accessible name.
QPushButton* tintedButton(const QString& text, ButtonTint tint);

// Gives an existing button the tint's look and the minimum height.
void applyTint(QPushButton* button, ButtonTint tint);

}  // namespace pole::ui

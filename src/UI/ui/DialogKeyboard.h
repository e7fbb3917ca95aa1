#pragma once

#include <filesystem>

namespace pole::ui {

class ContentDialog;
class VirtualKeyboard;

// Gives a dialog its own on-screen keyboard: the dialog's content moves into
// a scroll area above a new keyboard that watches it, in a host as high as
// dialogKeyboardHostHeight allows for a window content `windowHeight` high.
// The keyboard belongs to the host, which becomes the dialog's content.
VirtualKeyboard* addDialogKeyboard(ContentDialog& dialog, int windowHeight, const std::filesystem::path& dismissIcon);

}  // namespace pole::ui

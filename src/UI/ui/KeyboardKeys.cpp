/*
 * Looks up the code of a pressed key in a table of buttons and clicks the match, which consumes
 * the press; other events take the default path.
 */
#include "UI/ui/KeyboardKeys.h"

#include <QEvent>
#include <QKeyEvent>

namespace pole::ui {

KeyboardKeys::KeyboardKeys(QObject* parent, std::map<int, QPushButton*> buttons) : QObject(parent) {
    for (const auto& [key, button] : buttons) buttons_.emplace(key, button);
}

bool KeyboardKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* press = static_cast<QKeyEvent*>(event);
    const auto found = buttons_.find(press->key());
    // The guarded pointer is null once its button is deleted, and then the key passes on.
    if (found == buttons_.end() || !found->second || !found->second->isVisible() || !found->second->isEnabled())
        return QObject::eventFilter(watched, event);
    found->second->click();
    return true;
}

}  // namespace pole::ui

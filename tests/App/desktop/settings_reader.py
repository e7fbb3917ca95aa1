#!/usr/bin/env python3
"""The SETTINGS dialogs and the on-screen keyboard as a keyboard and a
screen reader meet them.

usage: settings_reader.py PROGRAM_FOLDER

NORV runs in the handheld layout on a 390 x 844 virtual display with openbox
and the accessibility bus, with an inspector set and the on-screen keyboard
switched on. From SETTINGS the Time Zone and serial port dialogs, GPS
diagnostics and the port scan utility are opened with Enter; each one's
tree is read (every focusable object and the dialog itself named), it is
walked with Tab and Shift+Tab in reading order with a focus frame, and it
closes with Escape. In the Time Zone dialog a zone chosen with the arrow keys
is saved by Return while the list has the focus (the dialog's primary
button). On HEADER a tap into Job Number brings up the on-screen keyboard:
every key is named, Shift says it is checked while the keys show capitals
and not after a tap on it, the keys take no focus from the text box, and
the dismiss key takes the keys out of view. Exits 77 (skipped) without
Xvfb, openbox, xdotool, xprop, dbus-daemon, ImageMagick's import or AT-SPI.
"""
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "ConfigEditor", "desktop"))
sys.path.insert(0, HERE)
import round_trip as desk  # noqa: E402  (the virtual desktop and the AT-SPI helpers)
import keyboard_reader as reader  # noqa: E402  (reading and walking a window)
from keyboard_reader import fail, has, objects, window_of  # noqa: E402

SETTINGS = "DWKS NORV - SETTINGS"
HEADER = "DWKS NORV - HEADER"


# An inspector, and the on-screen keyboard on.
CHANGES = (("<Inspector></Inspector>", "<Inspector>TESTER</Inspector>"),
           ("<VirtualKeyboardEnabled>false</VirtualKeyboardEnabled>", "<VirtualKeyboardEnabled>true</VirtualKeyboardEnabled>"))


def new_dialog(program, *others):
    """The dialog shown besides the windows of those titles."""
    S = desk.Atspi.StateType

    def shown():
        application = program.application()
        application.clear_cache()
        return next((child for child in desk.children(application) if child.get_role_name() == "dialog"
                     and child.get_name() not in others and has(child, S.SHOWING)), None)
    return desk.wait_for(shown, "a dialog", timeout=20)


def closes_with_escape(desktop, program, title):
    desktop.key("Escape")
    try:
        desk.wait_for(lambda: all(child.get_name() != title or not has(child, desk.Atspi.StateType.SHOWING)
                                  for child in desk.children(program.application())),
                      f"Escape to close {title}", timeout=20)
    except SystemExit:
        fail(f"{title}: Escape does not close it")
        raise


def open_tile(desktop, program, tile):
    """Presses the SETTINGS tile with Enter; the dialog it opens, named."""
    reader.press_with_enter(desktop, program, "SETTINGS", tile,
                            lambda: new_dialog(program, SETTINGS) is not None)
    dialog = new_dialog(program, SETTINGS)
    title = dialog.get_name()
    if not title.strip():
        fail(f"SETTINGS: the dialog that {tile!r} opens has no name")
    return title


def settings_dialogs(desktop, program):
    desktop.window(SETTINGS)
    for tile in ("Time Zone", "Select serial port", "GPS diagnostics", "Port scan utility"):
        title = open_tile(desktop, program, tile)
        reader.walk_screen(desktop, program, title)
        closes_with_escape(desktop, program, title)
        desktop.window(SETTINGS)
    # Return on the zone list presses the primary button: the zone chosen
    # with the arrow keys is saved.
    before = [node.get_name() for node, _ in objects(window_of(program, SETTINGS)) if node.get_role_name() == "label"]
    title = open_tile(desktop, program, "Time Zone")
    box = desk.wait_for(lambda: desk.find(window_of(program, title), "combo box", None), "the zone list's focus",
                        timeout=20)
    chosen = box.get_name()
    desktop.key("Down")
    desk.wait_for(lambda: box.get_name() != chosen, "Down to choose another zone", timeout=20)
    chosen = box.get_name()
    desktop.key("Return")
    try:
        desk.wait_for(lambda: not any(child.get_name() == title and has(child, desk.Atspi.StateType.SHOWING)
                                      for child in desk.children(program.application())),
                      "Return to close the Time Zone dialog", timeout=15)
        desk.wait_for(lambda: any(node.get_name() == chosen for node, _ in objects(window_of(program, SETTINGS))
                                  if node.get_role_name() == "label"),
                      f"SETTINGS to show the zone {chosen}", timeout=20)
    except SystemExit:
        fail(f"Time Zone: Return on the zone list does not save {chosen!r} (notes {before})")
        desktop.key("Escape")


def keys_of(keyboard):
    return [node for node, _ in objects(keyboard) if node.get_role_name() in reader.BUTTON_ROLES]


def on_screen_keyboard(desktop, program):
    S = desk.Atspi.StateType
    program.click("push button", "Back to Home")
    desktop.window("DWKS NORV - HOME")
    program.click("push button", "Header information")
    desktop.window(HEADER)
    job = program.click("text", "Job Number")
    keyboard = program.control("frame", "On-screen keyboard")
    keys = keys_of(keyboard)
    desk.wait_for(lambda: has(keyboard, S.SHOWING), "the on-screen keyboard to show")
    names = [key.get_name() for key in keys]
    if any(not name.strip() for name in names):
        fail(f"on-screen keyboard: a key has no name ({names})")
    shift = next((key for key in keys if key.get_name() == "Shift"), None)
    if shift is None:
        raise SystemExit(f"the on-screen keyboard has no Shift ({names}):\n" + "\n".join(desk.outline(keyboard)))
    if "Q" not in names:
        fail(f"on-screen keyboard: a new text box does not begin shifted ({names})")
    if not has(shift, S.CHECKED):
        fail("on-screen keyboard: Shift does not say it is checked while the keys show capitals")
    x, y = desk.middle(shift)
    desktop.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
    desk.wait_for(lambda: any(key.get_name() == "q" for key in keys_of(keyboard)), "Shift to release", timeout=20)
    if has(shift, S.CHECKED):
        fail("on-screen keyboard: Shift still says it is checked once released")
    typed = next(key for key in keys_of(keyboard) if key.get_name() == "w")
    x, y = desk.middle(typed)
    desktop.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
    desk.wait_for(lambda: desk.Atspi.Text.get_text(job, 0, -1) == "w", "the key to type into Job Number", timeout=20)
    if not has(job, S.FOCUSED):
        fail("on-screen keyboard: a key took the focus from Job Number")
    program.click("push button", "Dismiss keyboard")
    desk.wait_for(lambda: not any(has(key, S.SHOWING) for key in keys_of(keyboard)), "the keys to leave the view",
                  timeout=20)


def main(argv):
    if desk.tools_missing("import"):
        return 77
    with tempfile.TemporaryDirectory() as work:
        with reader.norv(argv[1], work, changes=CHANGES) as (desktop, program):
            desktop.window("DWKS NORV - HOME")
            program.control("push button", "Settings")
            reader.press_with_enter(desktop, program, "HOME", "Settings", lambda: desktop.shown(SETTINGS))
            settings_dialogs(desktop, program)
            on_screen_keyboard(desktop, program)
    return reader.verdict("every SETTINGS dialog and the on-screen keyboard walked")


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""The decay calculator by keys alone, on a phone-size desktop.

usage: calculator_keys.py PROGRAM_FOLDER [SCREENSHOT_FOLDER]

NORV runs in the handheld layout on a 390 x 844 virtual display with openbox
and the accessibility bus, with an inspector set. A header is filled in, the
pole screen gets a circumference, and the calculator is opened from Eff Circ
with Enter. From there only keys act, and after each the focus is read over
AT-SPI: Space on "Add Area" leaves it on the first kind of the screen that
opens (never on Dismiss); Enter on SHELL ROT leaves it on the area editor's
first choice; Enter on DEPTH opens the keypad, where the keyboard's digits
and point type 2.5 with the focus staying on the keypad; ACCEPT brings the
focus back to the depth button, now named "DEPTH 2.5"; Enter there opens the
keypad again and BACK returns; the area's ACCEPT leaves the focus on "Add
Area" of the summary, and the calculator is still open; Commit closes it.
Exits 77 (skipped) without Xvfb, openbox, xdotool, xprop, dbus-daemon,
ImageMagick's import or AT-SPI.
"""
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "ConfigEditor", "desktop"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "App", "desktop"))
import round_trip as desk  # noqa: E402  (the virtual desktop and the AT-SPI helpers)
import keyboard_reader as reader  # noqa: E402  (the focus, Tab and Enter over AT-SPI)
from finger_and_fit import open_pole_screen, shot  # noqa: E402  (the way to the pole screen)

TITLE = "Circumference Calculator"
INSPECTOR = ("<Inspector></Inspector>", "<Inspector>TESTER</Inspector>")


def focus_on(program, title, name, after):
    """Waits until the control of that name in the window of that title has
    the focus; a fault otherwise."""
    try:
        desk.wait_for(lambda: (lambda f: f is not None and f.get_name() == name)(reader.focused(program, title)),
                      f"the focus on {name!r}", timeout=20)
    except SystemExit:
        here = reader.focused(program, title)
        reader.fail(f"{title}: after {after} the focus is on {here.get_name() if here else 'nothing'!r}, not {name!r}")


def shown(program, role, name):
    """The calculator's showing control of that role and name, if it is open."""
    try:
        return desk.find(reader.window_of(program, TITLE), role, name)
    except SystemExit:
        return None


def calculator(programs, work, shots):
    with reader.norv(programs, work, changes=[INSPECTOR]) as (desktop, program):
        desktop.window("DWKS NORV - HOME")
        open_pole_screen(desktop, program)
        desktop.window("DWKS NORV - POLE INFO")
        reader.keypad(desktop, program, "Circumference ", "41")
        reader.press_with_enter(desktop, program, "pole", "Eff Circ calculator", lambda: desktop.shown(TITLE))
        desktop.window(TITLE)
        focus_on(program, TITLE, "Add Area", "opening")

        reader.press_with_enter(desktop, program, TITLE, "Add Area", lambda: shown(program, "push button", "SHELL ROT"),
                                key="space")
        focus_on(program, TITLE, "SHELL ROT", "Space on Add Area")
        desktop.key("Return")
        focus_on(program, TITLE, "Full", "Enter on SHELL ROT")
        reader.press_with_enter(desktop, program, TITLE, "DEPTH", lambda: shown(program, "label", "Enter inches"))
        focus_on(program, TITLE, "7", "Enter on DEPTH")
        for key in ("2", "period", "5"):
            desktop.key(key)
        try:
            desk.wait_for(lambda: shown(program, "label", "2.5"), "the keypad to read 2.5", timeout=20)
        except SystemExit:
            reader.fail("the keyboard's digits do not type on the depth keypad")
        focus_on(program, TITLE, "7", "typing 2.5")
        shot(desktop, shots, "calculator-keypad-390x844")
        reader.press_with_enter(desktop, program, TITLE, "ACCEPT", lambda: shown(program, "push button", "DEPTH 2.5"))
        focus_on(program, TITLE, "DEPTH 2.5", "the keypad's ACCEPT")
        desktop.key("Return")
        focus_on(program, TITLE, "7", "Enter on DEPTH 2.5")
        reader.press_with_enter(desktop, program, TITLE, "BACK", lambda: shown(program, "push button", "DEPTH 2.5"))
        focus_on(program, TITLE, "DEPTH 2.5", "the keypad's BACK")
        shot(desktop, shots, "calculator-editor-390x844")
        reader.press_with_enter(desktop, program, TITLE, "ACCEPT", lambda: shown(program, "push button", "Commit"))
        focus_on(program, TITLE, "Add Area", "the area's ACCEPT")
        if not desktop.shown(TITLE):
            reader.fail("the calculator closed with its work")
        shot(desktop, shots, "calculator-summary-390x844")
        reader.press_with_enter(desktop, program, TITLE, "Commit", lambda: not desktop.shown(TITLE))


def main(argv):
    if desk.tools_missing("import"):
        return 77
    shots = argv[2] if len(argv) > 2 else os.environ.get("NORV_SCREENSHOT_DIR")
    with tempfile.TemporaryDirectory() as work:
        calculator(argv[1], work, shots)
    return reader.verdict("the calculator works by keys alone")


if __name__ == "__main__":
    sys.exit(main(sys.argv))

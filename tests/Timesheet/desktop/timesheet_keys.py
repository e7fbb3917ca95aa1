#!/usr/bin/env python3
"""Both time sheets by keys, on a phone-size desktop.

usage: timesheet_keys.py PROGRAM_FOLDER [handheld|tablet [SCREENSHOT_FOLDER]]

NORV runs on a 390 x 844 virtual display with openbox and the accessibility
bus, once in each layout. Handheld (FILE, Time Sheet, with an inspector set):
Enter on a day button opens the hours keypad, the keyboard types 8, and
after Accept the focus is on that day, named with its hours ("Monday hours:
8"); Enter on ADJUST leaves the focus on the first day of ADJUST, and its
RETURN on ADJUST again; Enter on NOTES opens the notes, where the focus is
in the box, Tab after typing moves it to Accept and types no tab, and after
Accept the focus is on NOTES. Tablet (FORMS, TIME SHEET): Tab after typing
in NOTES moves the focus to GENERATE and types no tab. Controls are found
over AT-SPI by role and accessible name. Exits 77 (skipped) without Xvfb,
openbox, xdotool, xprop, dbus-daemon, ImageMagick's import or AT-SPI.
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "ConfigEditor", "desktop"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "App", "desktop"))
import round_trip as desk  # noqa: E402  (the virtual desktop and the AT-SPI helpers)
import keyboard_reader as reader  # noqa: E402  (the focus, Tab and Enter over AT-SPI)
from finger_and_fit import shot  # noqa: E402  (screenshots for a person)

sys.path.insert(0, os.path.join(HERE, "..", "..", "Calculator", "desktop"))
from calculator_keys import focus_on  # noqa: E402  (the focus on a named control)

SHEET = "DWKS NORV - TIMESHEET"
INSPECTOR = ("<Inspector></Inspector>", "<Inspector>TESTER</Inspector>")
TABLET = ("<Mode>Handheld</Mode>", "<Mode>Tablet</Mode>")


def tab_out(desktop, program, title, box, typed, following):
    """Types into the focused box, presses Tab: the focus moves on to the
    control named `following` and the box holds what was typed, no tab."""
    desktop.type(typed)
    desk.wait_for(lambda: reader.texts(box) == typed, f"{title}: the notes to read {typed!r}")
    desktop.key("Tab")
    focus_on(program, title, following, "Tab in the notes")
    if reader.texts(box) != typed:
        reader.fail(f"{title}: Tab left the notes reading {reader.texts(box)!r}, typed {typed!r}")


def handheld(programs, work, shots):
    with reader.norv(programs, work, changes=[INSPECTOR]) as (desktop, program):
        desktop.window("DWKS NORV - HOME")
        program.click("push button", "File")
        desktop.window("DWKS NORV - FILE")
        program.click("push button", "Time Sheet")
        desktop.window(SHEET)

        reader.press_with_enter(desktop, program, "TIMESHEET", "Monday hours", lambda: desktop.shown("Hours"))
        desktop.window("Hours")
        desktop.key("8")
        reader.press_with_enter(desktop, program, "Hours", "Accept", lambda: not desktop.shown("Hours"))
        focus_on(program, SHEET, "Monday hours: 8", "accepting the hours")
        shot(desktop, shots, "timesheet-390x844")

        reader.press_with_enter(desktop, program, "TIMESHEET", "ADJUST",
                                lambda: desktop.shown("DWKS NORV - TIMESHEET - ADJUST"))
        focus_on(program, "DWKS NORV - TIMESHEET - ADJUST", "Sunday hours, TESTER", "entering ADJUST")
        shot(desktop, shots, "timesheet-adjust-390x844")
        reader.press_with_enter(desktop, program, "ADJUST", "RETURN", lambda: desktop.shown(SHEET))
        focus_on(program, SHEET, "ADJUST", "leaving ADJUST")

        reader.press_with_enter(desktop, program, "TIMESHEET", "NOTES", lambda: desktop.shown("Notes"))
        desktop.window("Notes")
        focus_on(program, "Notes", "Timesheet notes", "opening the notes")
        box = program.control("text", "Timesheet notes")
        tab_out(desktop, program, "Notes", box, "Rain", "Accept")
        desktop.key("Return")
        desktop.gone("Notes")
        focus_on(program, SHEET, "NOTES", "accepting the notes")
        program.control("label", "Rain")


def tablet(programs, work, shots):
    with reader.norv(programs, work, changes=[TABLET]) as (desktop, program):
        desktop.window("DWKS NORV - TABLET")
        program.click("menu item", "FORMS")
        program.click("menu item", "TIME SHEET")
        desktop.window(SHEET)
        box = program.click("text", "NOTES")
        focus_on(program, SHEET, "NOTES", "a click on NOTES")
        tab_out(desktop, program, SHEET, box, "Dry", "GENERATE")
        shot(desktop, shots, "tablet-timesheet-390x844")


def main(argv):
    if desk.tools_missing("import"):
        return 77
    if len(argv) > 2:
        shots = argv[3] if len(argv) > 3 else os.environ.get("NORV_SCREENSHOT_DIR")
        with tempfile.TemporaryDirectory() as work:
            {"handheld": handheld, "tablet": tablet}[argv[2]](argv[1], work, shots)
        return reader.verdict(f"the {argv[2]} time sheet works by keys")
    # One process per desktop: an AT-SPI client keeps the bus it first met.
    for layout in ("handheld", "tablet"):
        if subprocess.run([sys.executable, os.path.abspath(__file__), argv[1], layout]).returncode != 0:
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

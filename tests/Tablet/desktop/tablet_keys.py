#!/usr/bin/env python3
"""The tablet form's cells by keys alone, as a screen reader follows them.

usage: tablet_keys.py PROGRAM_FOLDER [SCREENSHOT_FOLDER]

NORV runs in the tablet layout on a 1280 x 800 virtual display with openbox
and the accessibility bus. The settings window, opened from the ribbon with
the keyboard, is a dialog in the tree and Escape closes it. A new record is
opened and its pole number typed: once Return closes the typed box, the
focus is on the pole cell and the cell's name holds the number. Then Enter
on a focused cell opens what a tap opens, and once it closes (Escape, or
a choice taken with Down and Return) the focus is on that cell again: the
pole cell's typed box, the class cell's choice list and the construction
cell's dialog. Exits 77 (skipped) without Xvfb, openbox, xdotool, xprop,
dbus-daemon, ImageMagick's import or AT-SPI.
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tablet_reader  # noqa: E402  (the form's cells, the ribbon's menus and the desktop they run on)

desk = tablet_reader.desk  # the virtual desktop and the AT-SPI helpers
reader = tablet_reader.reader  # reading a window
tablet = tablet_reader.tablet  # the tablet window and its new record
fail, has, window_of = reader.fail, reader.has, reader.window_of

SIZE = (1280, 800)
FORM = "DWKS NORV - TABLET"
SETTINGS = "DWKS NORV - SETTINGS"
CHANGES = [("<Mode>Handheld</Mode>", "<Mode>Tablet</Mode>")]


def focused_cell(program):
    """The name of the form's control with the focus, else None."""
    application = program.application()
    application.clear_cache()
    window = next((child for child in desk.children(application) if child.get_name() == FORM), None)
    node = reader.focused(program, FORM) if window is not None else None
    return node.get_name() if node is not None else None


def cell_pattern(key, text=r".*"):
    return re.compile(re.escape(key) + " " + text + r" record \d+")


def focus_on(program, pattern, what):
    seen = []

    def there():
        seen[:] = [focused_cell(program)]
        return seen[0] is not None and pattern.fullmatch(seen[0])
    try:
        desk.wait_for(there, what, timeout=20)
        return True
    except SystemExit:
        fail(f"{what}: the focus is on {seen[0]!r}")
        return False


def dialog_shown(program, title):
    application = program.application()
    application.clear_cache()
    return next((child for child in desk.children(application) if child.get_role_name() == "dialog"
                 and child.get_name() == title and has(child, desk.Atspi.StateType.SHOWING)), None)


def settings_window(desktop, program):
    """Opened from the ribbon by keys: a dialog of the tree, closed by Escape."""
    desktop.key("alt")
    desktop.key("Down")
    desk.wait_for(lambda: tablet_reader.menu_items(program), "a ribbon menu to open", timeout=15)
    for _ in range(8):
        if tablet_reader.menu_items(program)[0].get_parent().get_name() == "SETTINGS":
            break
        desktop.key("Right")
        desk.wait_for(lambda: tablet_reader.menu_items(program), "the next ribbon menu", timeout=15)
    desktop.key("Down")
    desktop.key("Return")
    # The main window takes the same title meanwhile: the settings window
    # is the one that is a dialog.
    try:
        dialog = desk.wait_for(lambda: dialog_shown(program, SETTINGS), "the settings window as a dialog in the tree",
                               timeout=20)
    except SystemExit:
        roles = [(child.get_role_name(), child.get_name()) for child in desk.children(program.application())]
        fail(f"the settings window is no dialog in the tree: {roles}")
        raise
    desk.wait_for(lambda: has(dialog, desk.Atspi.StateType.ACTIVE), "the settings window to be active", timeout=20)
    desktop.key("Escape")
    try:
        desk.wait_for(lambda: not desktop.shown(re.escape(SETTINGS)), "Escape to close the settings window",
                      timeout=20)
    except SystemExit:
        fail("Escape does not close the settings window")
        raise
    desktop.window(re.escape(FORM))


def typed_pole(desktop, program):
    """The pole number typed in place: Return gives the focus back to its
    cell, which is named with the number."""
    program.click("push button", tablet.NEW_RECORD)
    box = program.control("text", tablet.POLE)
    desk.wait_for(lambda: has(box, desk.Atspi.StateType.FOCUSED), "the focus in the pole number's box", timeout=20)
    desktop.type("K-7")
    desk.wait_for(lambda: desk.Atspi.Text.get_text(box, 0, -1) == "K-7", "the pole number typed", timeout=20)
    desktop.key("Return")
    focus_on(program, cell_pattern("pole", "K-7"), "Return in the pole number's box")


def tab_to(desktop, program, key):
    """Tab until the cell of that key has the focus."""
    pattern = cell_pattern(key)
    for _ in range(12):
        if pattern.fullmatch(focused_cell(program) or ""):
            return True
        before = focused_cell(program)
        desktop.key("Tab")
        desk.wait_for(lambda: focused_cell(program) != before, "Tab to move the focus", timeout=20)
    fail(f"Tab does not reach the {key} cell (the focus is on {focused_cell(program)!r})")
    return False


def enter_and_back(desktop, program, key, opened, close, shots):
    """Enter on the focused cell opens its editor (`opened` holds); `close`
    ends it; the focus is on the cell again."""
    if not tab_to(desktop, program, key):
        return
    desktop.key("Return")
    try:
        desk.wait_for(opened, f"Enter on the {key} cell to open its editor", timeout=20)
    except SystemExit:
        fail(f"Enter on the {key} cell opens nothing")
        return
    if shots:
        subprocess.run(["import", "-window", "root", os.path.join(shots, f"tablet-keys-{key}.png")], env=desktop.env)
    for name in close:
        desktop.key(name)
    focus_on(program, cell_pattern(key), f"the {key} cell's editor closed")


def cells(desktop, program, shots):
    focus_on(program, cell_pattern("pole"), "the pole cell")
    enter_and_back(desktop, program, "pole",
                   lambda: desk.find(window_of(program, FORM), "text", tablet.POLE) is not None, ["Escape"], shots)
    enter_and_back(desktop, program, "class", lambda: tablet_reader.choice_entries(program, "Class"),
                   ["Down", "Down", "Return"], shots)
    if not re.fullmatch(r"class \S+ record \d+", focused_cell(program) or ""):
        fail(f"the class chosen by keys is not in its cell's name: {focused_cell(program)!r}")
    enter_and_back(desktop, program, "construction", lambda: dialog_shown(program, "Construction Codes"),
                   ["Escape"], shots)


def main(argv):
    if desk.tools_missing("import"):
        return 77
    shots = argv[2] if len(argv) > 2 else os.environ.get("NORV_SCREENSHOT_DIR")
    with tempfile.TemporaryDirectory() as work:
        with reader.norv(argv[1], work, SIZE, CHANGES) as (desktop, program):
            tablet.activate(desktop, program)
            settings_window(desktop, program)
            typed_pole(desktop, program)
            cells(desktop, program, shots)
            if shots:
                subprocess.run(["import", "-window", "root", os.path.join(shots, "tablet-keys-form.png")],
                               env=desktop.env)
    return reader.verdict("the tablet cells worked by keys")


if __name__ == "__main__":
    sys.exit(main(sys.argv))

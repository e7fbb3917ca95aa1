#!/usr/bin/env python3
"""NORVconfig's window on a phone-size and a tablet-size screen, and its
custom field designer by keys alone.

usage: office_fit.py PROGRAM_FOLDER [390x844|1280x800] [SCREENSHOT_FOLDER]

On a virtual desktop as round_trip.py sets up (openbox, the accessibility
bus), once with a 390 x 844 screen and once with a 1280 x 800 one. The
editor's window, frame and all, lies within the screen; Invoices opens the
designer, whose window lies within a 1280 x 800 screen too (on the narrow
one it is wider than the screen); Return brings the window back to the
size and place it had, and the list's Edit, Delete, Move Up and Move Down
lie across the screen's width.

On the 390 x 844 screen, EXT FIELDS is reached with Tab and Return, and a
field is placed and removed with keys only: Space on the palette's "Text"
chooses it (it says it is checked), Return on "Position 4, empty" opens
"Custom field", the label is typed and Return adds it; the focus is then on
"Position 4, Remark, ext_text_1", where Delete removes it. Exits
77 (skipped) without the desktop tools or AT-SPI.
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "App", "desktop"))
import keyboard_reader as reader  # noqa: E402  (the focus, the Tab walks)
from office_invoice import EDITOR_TITLE, press  # noqa: E402

desk = reader.desk
SIZES = {"390x844": (390, 844), "1280x800": (1280, 800)}
INVOICES = EDITOR_TITLE + " - Invoices"
LIST_BUTTONS = ("Edit", "Delete", "Move Up", "Move Down")


def shot(desktop, folder, name):
    if folder:
        subprocess.run(["import", "-window", "root", os.path.join(folder, name + ".png")], env=desktop.env)


def within(box, screen):
    x, y, w, h = box
    return x >= 0 and y >= 0 and x + w <= screen[0] and y + h <= screen[1]


def framed_within(desktop, title, what):
    """Waits until the window of that title lies, frame and all, within the
    screen; its frame."""
    seen = []

    def fits():
        frame = desktop.frame(desktop.window_id(re.escape(title)))
        seen[:] = [frame]
        return frame if within(frame, desktop.screen) else None
    try:
        return desk.wait_for(fits, what, timeout=20)
    except SystemExit:
        raise SystemExit(f"{what}: the window, framed, is at {seen[0] if seen else '?'} on a "
                         f"{desktop.screen[0]} x {desktop.screen[1]} screen")


def focus_on(desktop, program, name, key="Tab"):
    """Presses key until the control of that name has the focus; the control."""
    for _ in range(60):
        control = reader.focused(program)
        if control is not None and control.get_name() == name:
            return control
        desktop.key(key)
        desk.wait_for(lambda: reader.focused(program) is not None, "the focus", timeout=10)
    raise SystemExit(f"{key} never reaches {name!r}")


def focused_name(program, name, what):
    def there():
        control = reader.focused(program)
        return control is not None and control.get_name() == name
    try:
        desk.wait_for(there, what, timeout=20)
    except SystemExit:
        control = reader.focused(program)
        raise SystemExit(f"{what}: the focus is on {control.get_name() if control else None!r}, not {name!r}")


def chosen(control, what):
    desk.wait_for(lambda: reader.has(control, desk.Atspi.StateType.CHECKED), what, timeout=20)


def designer_by_keys(desktop, program, shots):
    reader.press_with_enter(desktop, program, EDITOR_TITLE, "EXT FIELDS",
                            lambda: program.control(None, "Position 1, empty"))
    entry = focus_on(desktop, program, "Text")
    if entry.get_role_name() not in reader.BUTTON_ROLES:
        raise SystemExit(f"the palette entry reads as a {entry.get_role_name()!r}")
    desktop.key("space")
    chosen(entry, "Space to choose the Text entry")
    shot(desktop, shots, "designer-chosen")
    focus_on(desktop, program, "Position 4, empty", "shift+Tab")
    desktop.key("Return")
    desktop.window("Custom field")
    focused_name(program, "Field label", "the dialog's first box")
    desktop.type("Remark")
    desktop.key("Return")
    desktop.gone("Custom field")
    placed = "Position 4, Remark, ext_text_1"
    focused_name(program, placed, "the focus on the placed field")
    shot(desktop, shots, "designer-placed")
    desktop.key("Delete")
    focused_name(program, "Position 4, empty", "the field removed, the focus on its cell")
    print("EXT FIELDS: a field placed and removed by keys")


def run(programs, work, size, shots):
    office = os.path.join(work, "office")
    os.makedirs(office)
    desktop = desk.Desktop(os.path.join(work, "runtime"), screen=SIZES[size])
    with desk.running(desktop, "NORVconfig", os.path.join(programs, "NORVconfig"), "--data-dir", office) as editor:
        desktop.window(EDITOR_TITLE)
        editor.control("list", "Customers")
        before = framed_within(desktop, EDITOR_TITLE, "the editor's window on the screen")
        shot(desktop, shots, size + "-sections")

        press(editor, "Invoices")
        desktop.window(re.escape(INVOICES))
        editor.control("push button", "New blank")
        if desktop.screen[0] >= 1200:
            framed_within(desktop, INVOICES, "the designer's window on the screen")
        shot(desktop, shots, size + "-designer")

        press(editor, "Return")
        desktop.window(EDITOR_TITLE)
        editor.control("list", "Customers")
        after = framed_within(desktop, EDITOR_TITLE, "the editor's window back from the designer")
        if after != before:
            raise SystemExit(f"back from the designer the window is at {after}, not {before} as it was")
        for name in LIST_BUTTONS:
            x, _, w, _ = reader.box_of(editor.control("push button", name))
            if x < 0 or x + w > desktop.screen[0]:
                raise SystemExit(f"{name} runs off the screen: {x} to {x + w}")
        shot(desktop, shots, size + "-returned")
        if size == "390x844":
            designer_by_keys(desktop, editor, shots)
    print(f"NORVconfig fits a {size} screen, before and after the designer")
    return 0


def main(argv):
    if desk.tools_missing():
        return 77
    shots = argv[3] if len(argv) > 3 else os.environ.get("NORV_SCREENSHOT_DIR")
    if len(argv) > 2:
        with tempfile.TemporaryDirectory() as work:
            return run(argv[1], work, argv[2], shots)
    # One process per desktop: an AT-SPI client keeps the bus it first met.
    for size in SIZES:
        command = [sys.executable, os.path.abspath(__file__), argv[1], size] + ([shots] if shots else [])
        if subprocess.run(command).returncode != 0:
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

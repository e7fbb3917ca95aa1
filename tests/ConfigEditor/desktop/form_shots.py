#!/usr/bin/env python3
"""Screenshots of the configuration editor's forms, for looking at by eye.

usage: form_shots.py PROGRAM_FOLDER OUTPUT_FOLDER [WIDTH HEIGHT]

On a virtual desktop as round_trip.py sets up, NORVconfig's window is set to
1280 x 800 and to 390 x 844; each form (export, sync server, branding,
custom field designer, and the designer's "Custom field" dialog) is opened
through its navigation button's accessible action and its window saved as
OUTPUT_FOLDER/<form>-<width>x<height>.png. Not a test: it judges nothing.
"""
import os
import subprocess
import sys
import tempfile

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

from round_trip import Desktop, Program, load_atspi, middle, wait_for, write_png

SIZES = ((1280, 800), (390, 844))
FORMS = (
    ("export", "Export Configuration", "EXPORT NORV.cfg"),
    ("sync", "Sync Server", "HTTPS server endpoint"),
    ("branding", "Company & Branding", "Use custom document branding"),
    ("designer", "EXT FIELDS", "Position 1, empty"),
)


def press(program, name):
    """Presses the section's navigation button through its accessible
    action, wherever it is scrolled."""
    button = program.control("check box", name)
    Atspi.Action.do_action(button, 0)


def inside(control, top, bottom):
    """Whether the control is in the content's view (below a narrow window's
    navigation, above its status line)."""
    box = control.get_extents(Atspi.CoordType.SCREEN)
    return box.y >= top + 240 and box.y + box.height <= bottom - 60


def shoot(desktop, title, path):
    subprocess.run(["import", "-window", desktop.window_id(title), path], env=desktop.env, check=True)


def shots(programs, out, work, width, height):
    office = os.path.join(work, f"office-{width}")
    os.makedirs(office)
    desktop = Desktop(os.path.join(work, f"runtime-{width}"), screen=(1400, 1000))
    try:
        editor = Program(desktop, "NORVconfig", os.path.join(programs, "NORVconfig"), "--data-dir", office)
        title = "NORV Configuration Editor"
        desktop.window(title)
        wid = desktop.window_id(title)
        desktop.xdotool("windowmove", "--sync", wid, "0", "0")
        desktop.xdotool("windowsize", "--sync", wid, str(width), str(height))
        wait_for(lambda: desktop.xdotool("getwindowgeometry", wid).stdout.find(f"{width}x{height}") >= 0,
                 f"the window to be {width} x {height}")
        for name, button, shown in FORMS:
            press(editor, button)
            editor.control(None, shown)
            shoot(desktop, title, os.path.join(out, f"{name}-{width}x{height}.png"))
        # A field in the designer and the dialog that adds one. Where the
        # palette is below the cells, the wheel brings it into view beside
        # the last row of cells, and the field goes there.
        _, top, _, tall = desktop.geometry(wid)
        bottom = top + tall
        target = "Position 1, empty"
        if width < 700:  # the editor's narrow layout
            x, y = middle(editor.control(None, target))
            desktop.xdotool("mousemove", "--sync", str(x), str(y))
            wait_for(lambda: inside(editor.control(None, "Text"), top, bottom) or desktop.xdotool("click", "5") and False,
                     "the palette to scroll into view")
            shoot(desktop, title, os.path.join(out, f"designer-palette-{width}x{height}.png"))
            target = "Position 9, empty"
        editor.drag("Text", target, lambda: desktop.shown("Custom field"))
        desktop.window("Custom field")
        shoot(desktop, "Custom field", os.path.join(out, f"designer-dialog-{width}x{height}.png"))
        editor.fill("Field label", "Crossarm tag")
        editor.click("push button", "Add")
        desktop.gone("Custom field")
        editor.control("label", "Crossarm tag\next_text_1")
        shoot(desktop, title, os.path.join(out, f"designer-field-{width}x{height}.png"))
        # The branding form with a logo.
        logo = os.path.join(work, f"logo-{width}.png")
        write_png(logo, 96, 48, (0x2E, 0x6B, 0x3A))
        press(editor, "Company & Branding")
        editor.click("push button", "Choose logo (PNG / JPEG)")
        editor.answer("Select company logo", logo)
        editor.control(None, "Company logo")
        shoot(desktop, title, os.path.join(out, f"branding-logo-{width}x{height}.png"))
    finally:
        desktop.close()


def main(argv):
    if len(argv) == 3:
        # One process a size: the AT-SPI client stays on the first desktop's bus.
        for width, height in SIZES:
            subprocess.run([sys.executable, argv[0], *argv[1:], str(width), str(height)], check=True)
        return 0
    if load_atspi() is None:
        print("AT-SPI is missing")
        return 77
    os.makedirs(argv[2], exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        shots(argv[1], os.path.abspath(argv[2]), work, int(argv[3]), int(argv[4]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

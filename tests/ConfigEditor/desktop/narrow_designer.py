#!/usr/bin/env python3
"""The invoice designer and its "Leave unsaved changes?" question in a
window asked to be 390 x 844.

usage: narrow_designer.py PROGRAM_FOLDER [window|screen] [SCREENSHOT_FOLDER]

On a virtual desktop as round_trip.py sets up, NORVconfig's window is asked
to be 390 x 844 on a larger screen, and then the screen itself is 390 x 844
(Qt makes a new dialog at most two thirds of the screen wide, narrower than
it laid its text out for). A new template is opened in the designer. The
designer's buttons (Preview, Exclude, Remove, the preview's page buttons)
lie whole inside the window's content, where the window manager let it be.
BACK then asks "Leave unsaved changes?": the question lies inside the part
of the window on the screen, its text is laid out whole (its height is the
wrapped text's) and its Leave and Stay stand apart. Exits 77 (skipped)
without the desktop tools or AT-SPI.
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import round_trip as desk  # noqa: E402  (the virtual desktop and the AT-SPI helpers)
from office_invoice import EDITOR_TITLE, dialog_closed, dialog_shown, press  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "App", "desktop"))
from finger_and_fit import overlap  # noqa: E402  (boxes on the screen)
from handheld_window import extents, inside as within  # noqa: E402

SIZE = (390, 844)
LEAVE = "Leave unsaved changes?"
LEAVE_TEXT = "The saved template will be kept. Unsaved edits will be discarded."
DESIGNER_BUTTONS = ("Preview", "Include", "Exclude", "Remove", "Previous page", "Next page")


def inside(inner, outer):
    """Shown (not an empty box) and within the other box."""
    return inner[2] > 0 and inner[3] > 0 and within(inner, outer)


def shot(desktop, folder, name):
    if folder:
        subprocess.run(["import", "-window", "root", os.path.join(folder, name + ".png")], env=desktop.env)


def run(programs, work, shots, narrow):
    """narrow: "window" (a 390 x 844 window on a larger screen) or "screen"
    (a 390 x 844 screen)."""
    office = os.path.join(work, "office")
    os.makedirs(office)
    screen = SIZE if narrow == "screen" else (1400, 1000)
    desktop = desk.Desktop(os.path.join(work, "runtime"), screen=screen)
    editor = None
    try:
        editor = desk.Program(desktop, "NORVconfig", os.path.join(programs, "NORVconfig"), "--data-dir", office)
        desktop.window(EDITOR_TITLE)
        wid = desktop.window_id(re.escape(EDITOR_TITLE))
        if narrow == "window":
            desktop.xdotool("windowmove", "--sync", wid, "0", "0")
            started = desktop.geometry(wid)[2]
            desktop.xdotool("windowsize", wid, str(SIZE[0]), str(SIZE[1]))
            # As narrow as the window may be: narrower than it started.
            desk.wait_for(lambda: desktop.geometry(wid)[2] != started, "the window to be narrowed")
        press(editor, "Invoices")
        dialog_shown(desktop, EDITOR_TITLE + " - Invoices")
        press(editor, "New blank")
        # The designer's window is wider than a narrow screen: its dialogs are
        # centred on the part of it on the screen.
        dialog_shown(desktop, "Name new template:")
        editor.fill("Template name", "Narrow")
        press(editor, "ACCEPT", "Name new template:")
        dialog_closed(desktop, "Name new template:")
        editor.control("label", "Unsaved")

        seen = []

        def designer_fits():
            window = desktop.geometry(wid)
            boxes = {name: extents(editor.control("push button", name)) for name in DESIGNER_BUTTONS}
            cut = [f"{name} at {box}" for name, box in boxes.items() if not inside(box, window)]
            seen[:] = [f"window {window}; cut: " + ", ".join(cut)]
            return not cut
        try:
            desk.wait_for(designer_fits, "the designer's buttons inside the window", timeout=20)
        except SystemExit:
            raise SystemExit("the designer does not fit: " + seen[0])
        finally:
            shot(desktop, shots, narrow + "-designer")

        seen[:] = [""]
        press(editor, "BACK")
        dialog_shown(desktop, LEAVE)

        def question_whole():
            dialog = editor.control("dialog", LEAVE)
            text = editor.control("label", LEAVE_TEXT)
            area = extents(dialog)
            framed = desktop.frame(desktop.window_id(re.escape(LEAVE)))
            shown = desktop.shown_part(wid)
            box = extents(text)
            leave = extents(editor.control("push button", "Leave"))
            stay = extents(editor.control("push button", "Stay"))
            seen[:] = [f"dialog {area} framed {framed} in {shown} of the window, text {box}, Leave {leave}, Stay {stay}"]
            # At least as many lines as the text takes at its width, each a
            # line of its 16 px font: 7 px a character is less than the font's
            # narrowest average, so the bound never asks too much.
            lines = -(-len(LEAVE_TEXT) * 7 // max(box[2], 1))
            last_line_shown = box[3] >= lines * 17
            return (inside(framed, shown) and all(inside(part, area) for part in (box, leave, stay)) and last_line_shown
                    and not overlap(leave, stay) and not overlap(box, leave) and not overlap(box, stay))
        try:
            desk.wait_for(question_whole, "the question laid out whole", timeout=20)
        except SystemExit as error:
            raise SystemExit(f"the question is squeezed: {seen[0]} ({error})")
        finally:
            shot(desktop, shots, narrow + "-leave")
        press(editor, "Stay", LEAVE)
        dialog_closed(desktop, LEAVE)
    except BaseException:
        if editor is not None:
            with open(editor.log, errors="replace") as log:
                print(log.read()[-6000:])
        raise
    finally:
        desktop.close()
    print(f"the designer and its question fit a 390 x 844 {narrow}")
    return 0


def main(argv):
    if desk.tools_missing():
        return 77
    shots = argv[3] if len(argv) > 3 else os.environ.get("NORV_SCREENSHOT_DIR")
    if len(argv) > 2:
        with tempfile.TemporaryDirectory() as work:
            return run(argv[1], work, shots, argv[2])
    # One process per desktop: an AT-SPI client keeps the bus it first met.
    for narrow in ("window", "screen"):
        if subprocess.run([sys.executable, os.path.abspath(__file__), argv[1], narrow]).returncode != 0:
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""The tablet layout fits its window, as a person sees it on a desktop.

usage: tablet_fit.py PROGRAM_FOLDER [height|timesheet|bare]

height: NORV in the tablet layout on a 1280 x 800 screen with openbox, the
window maximised by openbox. The Height list of a new record's cell, taller
than the window, opens inside the window below its title bar; dragged with
the pressed mouse it scrolls there, without choosing, until its last height
is in view, and a tap on that height stores it in the draft (sqlite3 reads
it).

timesheet: the tablet time sheet on a 390 x 844 screen with openbox. The
editing buttons' captions are read whole from a screenshot by tesseract; a
horizontal scroll bar for the grid is in the window where the grid begins;
a drag to the left from a day cell brings SAT into view, and a drag upwards
from the grid moves the page.

bare: NORV in the tablet layout on a 1280 x 800 screen without a window
manager, where nothing acts on a request to maximise: the window takes the
whole screen itself.

Controls are found over AT-SPI by role and accessible name. Exits 77
(skipped) without Xvfb, openbox, xdotool, xprop, xwininfo, dbus-daemon,
tesseract, ImageMagick's import or AT-SPI.
"""
import contextlib
import os
import sqlite3
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ConfigEditor", "desktop"))
import round_trip as desk  # noqa: E402  (the virtual desktop and the AT-SPI helpers)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "App", "desktop"))
from finger_and_fit import come_to_rest, press_drag, shot, windows  # noqa: E402  (a finger as a mouse)
from handheld_window import extents, inside  # noqa: E402  (boxes on the screen)
import draft_restart as tablet  # noqa: E402  (the tablet layout's data folder)

TABLET = "DWKS NORV - TABLET"
HEIGHT_CELL = "height  record 1"
FIRST_HEIGHT = "20"
LAST_HEIGHT = "140"


@contextlib.contextmanager
def started(programs, work, name, size, window_manager=True):
    """NORV in the tablet layout on a desktop of that size: the desktop, the
    program and its data folder."""
    data = os.path.join(work, "data")
    tablet.tablet_data_folder(programs, data)
    desktop = desk.Desktop(os.path.join(work, "runtime"), screen=size, window_manager=window_manager)
    with desk.running(desktop, name, os.path.join(programs, "NORV"), "--data-dir", data) as program:
        yield desktop, program, data


def draft_height(folder):
    try:
        with sqlite3.connect("file:" + os.path.join(folder, "inspections.sqlite3") + "?mode=ro", uri=True) as db:
            return [row[0] for row in db.execute("SELECT height FROM inspections WHERE status='Draft'")]
    except sqlite3.Error:
        return []


def maximised(desktop, wid, size):
    """Whether openbox keeps the window maximised over the whole screen."""
    state = subprocess.run(["xprop", "-id", wid, "_NET_WM_STATE"], env=desktop.env, capture_output=True,
                           text=True).stdout
    return "_NET_WM_STATE_MAXIMIZED_VERT" in state and desktop.frame(wid) == (0, 0) + size


def height_list(programs, work, shots):
    size = (1280, 800)
    with started(programs, work, "NORV-height", size) as (desktop, program, data):
        tablet.activate(desktop, program)
        wid = desktop.window_id(TABLET)
        desk.wait_for(lambda: maximised(desktop, wid, size), "openbox to maximise the tablet window", timeout=20)
        program.click("push button", "new + record 0")
        program.control("text", "Pole #")
        desktop.key("Escape")
        before = windows(desktop, program)
        program.click("push button", HEIGHT_CELL)
        client = desktop.geometry(wid)

        def opened():
            popped = windows(desktop, program) - before
            if popped:
                return "window", popped.pop()
            found = desk.find(program.application(), "push button", FIRST_HEIGHT)
            return found and ("entry", found)
        kind, first = desk.wait_for(opened, "the Height list to open")
        if kind == "window":
            # A list of its own on the screen, where the toolkit places it.
            box = desktop.geometry(first)
            shot(desktop, shots, "height-list")
            if not inside(box, client):
                raise SystemExit(f"the Height list at {box} leaves the window's content at {client} (its title bar)")
            raise SystemExit("the Height list is a window of its own, its entries out of assistive technology's reach")
        listed = first
        while listed is not None and listed.get_name() != "Height":
            listed = listed.get_parent()
        if listed is None:
            raise SystemExit("the entry " + FIRST_HEIGHT + " belongs to no list named Height")
        box = extents(listed)
        seen = f"the list at {box}, the window's content at {client}"
        if not inside(box, client):
            shot(desktop, shots, "height-list")
            raise SystemExit("the Height list leaves the window's content (its title bar): " + seen)
        last = program.control("push button", LAST_HEIGHT)
        if inside(extents(last), box):
            raise SystemExit("the whole Height list fits the window; the test shows nothing: " + seen)

        # Dragged by its entries, the list scrolls inside its place.
        for _ in range(8):
            if inside(extents(last), box):
                break
            press_drag(desktop, (box[0] + box[2] // 2, box[1] + box[3] * 3 // 4), box[3] // 2)
            come_to_rest(last)
            if not desk.visible(listed) or any(draft_height(data)):
                raise SystemExit("a drag on the Height list chose an entry")
            if extents(listed) != box:
                raise SystemExit(f"the Height list moved to {extents(listed)} while it scrolled")
        if not inside(extents(last), box):
            shot(desktop, shots, "height-list-dragged")
            raise SystemExit(f"{LAST_HEIGHT} never came into the Height list at {box}: it is at {extents(last)}")
        x, y = desk.middle(last)
        desktop.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
        desk.wait_for(lambda: draft_height(data) == [LAST_HEIGHT], "the draft to hold the height " + LAST_HEIGHT)
    print("height list passed")


def caption(desktop, button, folder):
    """The caption of the button as tesseract reads it from a screenshot."""
    x, y, w, h = extents(button)
    picture = os.path.join(folder, "button.png")
    subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "-resize", "300%", picture],
                   env=desktop.env, check=True)
    read = subprocess.run(["tesseract", picture, "-", "--psm", "7"], capture_output=True, text=True)
    return read.stdout.strip()


def timesheet(programs, work, shots):
    size = (390, 844)
    with started(programs, work, "NORV-timesheet", size) as (desktop, program, data):
        tablet.activate(desktop, program)
        program.click("menu item", "FORMS")
        program.click("menu item", "TIME SHEET")
        heading = program.control("label", "Employee Name")
        wid = desktop.window_id("DWKS NORV - TIMESHEET")
        client = desktop.geometry(wid)
        saturday = program.control("text", "SAT hours row 1")
        if inside(extents(saturday), client):
            raise SystemExit("SAT is in the window at 390 wide; the test shows nothing")

        # Where the grid begins, a bar scrolls it sideways.
        def bar_in_view():
            found = []

            def collect(node):
                if node.get_role_name() == "scroll bar" and desk.visible(node):
                    found.append(extents(node))
                for child in desk.children(node):
                    collect(child)
            collect(program.application())
            return [b for b in found if b[2] > b[3] and inside(b, client) and b[1] < extents(heading)[1] + 200]
        try:
            desk.wait_for(bar_in_view, "a horizontal scroll bar in the window by the grid", timeout=20)
        except SystemExit:
            shot(desktop, shots, "timesheet-top")
            raise

        # A finger moves the grid sideways, and the page up and down.
        on_grid = (client[0] + client[2] // 2, desk.middle(program.control("text", "SUN hours row 2"))[1])
        for _ in range(4):
            if inside(extents(saturday), client):
                break
            press_drag(desktop, on_grid, 0, across=200)
            come_to_rest(saturday)
        if not inside(extents(saturday), client):
            shot(desktop, shots, "timesheet-sideways")
            raise SystemExit(f"drags to the left left SAT at {extents(saturday)} outside the window {client}")
        top = extents(heading)[1]
        press_drag(desktop, on_grid, 300)
        come_to_rest(heading)
        if extents(heading)[1] > top - 150:
            shot(desktop, shots, "timesheet-dragged")
            raise SystemExit(f"a drag upwards on the grid left the page where it was ({top} -> {extents(heading)[1]})")

        with tempfile.TemporaryDirectory() as pictures:
            for name in ("CLEAR HOURS", "CLEAR ALL"):
                button = program.control("push button", name)
                program.into_view(button, name)
                come_to_rest(button)
                read = caption(desktop, button, pictures)
                if read != name:
                    shot(desktop, shots, "timesheet-buttons")
                    raise SystemExit(f"the button {name!r} reads {read!r} at 390 wide")
    print("timesheet passed")


def bare(programs, work, shots):
    size = (1280, 800)
    with started(programs, work, "NORV-bare", size, window_manager=False) as (desktop, program, data):
        program.control("push button", "new + record 0")
        wid = desktop.window_id(TABLET)
        seen = []

        def whole_screen():
            seen[:] = [desktop.geometry(wid)]
            return seen[0] == (0, 0) + size
        try:
            desk.wait_for(whole_screen, "the tablet window to take the whole screen", timeout=30)
        except SystemExit:
            shot(desktop, shots, "bare")
            raise SystemExit(f"without a window manager the tablet window stays at {seen[0]}")
    print("bare display passed")


CASES = {"height": height_list, "timesheet": timesheet, "bare": bare}


def main(argv):
    if desk.tools_missing("tesseract", "import"):
        return 77
    shots = os.environ.get("NORV_SCREENSHOT_DIR")
    if len(argv) > 2:
        with tempfile.TemporaryDirectory() as work:
            CASES[argv[2]](argv[1], work, shots)
        return 0
    # One process per desktop: an AT-SPI client keeps the bus it first met.
    failed = [name for name in CASES
              if subprocess.run([sys.executable, os.path.abspath(__file__), argv[1], name]).returncode != 0]
    if failed:
        print("failed: " + ", ".join(failed))
        return 1
    print("the tablet layout fits its window")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

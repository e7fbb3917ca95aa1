#!/usr/bin/env python3
"""A finger's drag on the handheld screens, and windows that fit the screen,
on a desktop with a window manager.

usage: finger_and_fit.py PROGRAM_FOLDER [WIDTHxHEIGHT|tablet] [SCREENSHOT_FOLDER]

NORV starts in the handheld layout on a virtual X display with openbox, once
on a 1280 x 800 screen and once on a 390 x 844 one, with an inspector set. A
header is filled in and the pole screen opened; its NEXT lies below the
window. The page is then dragged upwards with the pressed mouse (press, move,
release, as a touch screen that reports a mouse sends), each drag starting on
a button of the page, until NEXT is inside the window: no drag opens what
the button under it opens, and a tap on NEXT then presses it. A circumference
entered on the keypad is confirmed where the person sees it, and the decay
calculator opened from Eff Circ fits the window, nothing of it cut or
covered, and a check box reports its whole row as its place, and a tap at
the row's far end ticks it. A filled-in record then leads to NOTES, which
is dragged the same way until its complete button is inside the window.
Then, in the tablet layout on the 1280 x 800 screen, the settings window,
frame and all, lies inside the screen. Controls are found over AT-SPI by
role and accessible name. Exits 77 (skipped) without Xvfb, openbox,
xdotool, xprop, xwininfo, dbus-daemon or AT-SPI.
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ConfigEditor", "desktop"))
import round_trip as desk  # noqa: E402  (the virtual desktop and the AT-SPI helpers)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Tablet", "desktop"))
import draft_restart as tablet  # noqa: E402  (the tablet layout's data folder)
from handheld_window import extents, inside  # noqa: E402  (boxes on the screen)

TITLE = "DWKS NORV - HOME"
NEXT = "Continue to Notes"
SAVED = "Saved locally. Expected effective circumference: 40 inches."
CALCULATOR = "Circumference Calculator"
COMPLETE = "Finished - save inspection"
SETTINGS = "DWKS NORV - SETTINGS"
CALCULATOR_PARTS = ("Add Area", "Pole cross-section", "Commit", "Advanced", "Dismiss")


def overlap(one, other):
    x, y, w, h = one
    ox, oy, ow, oh = other
    return x < ox + ow and ox < x + w and y < oy + oh and oy < y + h


def data_folder(programs, folder):
    """A data folder whose settings name an inspector."""
    os.makedirs(folder)
    with open(os.path.join(programs, "settings.xml"), encoding="utf-8") as shipped:
        text = shipped.read()
    if "<Inspector></Inspector>" not in text:
        raise SystemExit("the shipped settings have no empty inspector")
    with open(os.path.join(folder, "settings.xml"), "w", encoding="utf-8") as settings:
        settings.write(text.replace("<Inspector></Inspector>", "<Inspector>TESTER</Inspector>"))


def windows(desktop, program):
    return set(desktop.xdotool("search", "--onlyvisible", "--pid", str(program.process.pid)).stdout.split())


def buttons(node, found):
    """The showing push buttons under node."""
    try:
        if node.get_role_name() == "push button" and desk.visible(node):
            found.append(node)
    except Exception:
        return found
    for child in desk.children(node):
        buttons(child, found)
    return found


def press_drag(desktop, start, rise, across=0):
    """Press, move upwards (and leftwards by across) in steps, release: a
    finger's drag as a mouse."""
    x, y = start
    desktop.xdotool("mousemove", "--sync", str(x), str(y), "mousedown", "1")
    steps = 16
    for step in range(1, steps + 1):
        desktop.xdotool("mousemove", "--sync", str(x - across * step // steps), str(y - rise * step // steps))
        time.sleep(0.02)  # pointer motion at a finger's pace, not a wait for a result
    desktop.xdotool("mouseup", "1")


def open_pole_screen(desktop, program):
    """From home, through a filled-in header, to the pole screen."""
    program.click("push button", "Header information")
    program.fill("Job Number", "J100")
    weather = program.click("combo box", "Weather")
    desktop.key("Down")
    desktop.key("Return")
    desk.wait_for(lambda: weather.get_name() not in ("", "Weather"), "a weather to be chosen")
    program.click("push button", "Continue to Pole Info")


def drag_into_view(desktop, program, wid, size, target, name, before, shots, label):
    """Drags the page upwards with the pressed mouse, each drag starting on a
    button in the lower half of the window, until the target is inside the
    window; fails when a drag opens a window (the button was pressed)."""
    def client():
        x, y, w, h = desktop.geometry(wid)
        return x, max(y, 0), w, min(y + h, size[1]) - max(y, 0)

    def in_view():
        box = extents(target)
        return box[2] > 0 and inside(box, client())
    for _ in range(12):
        if in_view():
            return
        cx, cy, cw, ch = client()
        lower = [b for b in buttons(program.application(), [])
                 if cy + ch // 2 <= desk.middle(b)[1] <= cy + ch - 40 and b.get_name() != name]
        if not lower:
            raise SystemExit(label + ": no button to start a drag on in the lower half of the window")
        press_drag(desktop, desk.middle(lower[0]), ch // 3)
        come_to_rest(target)
        if windows(desktop, program) - before:
            shot(desktop, shots, label + "-pressed")
            raise SystemExit(label + ": a drag from " + repr(lower[0].get_name()) + " opened a window")
    desk.wait_for(in_view, name + " inside the window after press-drags", timeout=20)


def choose(desktop, program, caption):
    """Takes the first entry of the choice list under that caption."""
    box = program.click("combo box", caption)
    desktop.key("Down")
    desktop.key("Return")
    desk.wait_for(lambda: box.get_name() not in ("", caption), "a choice in " + caption)


def keypad(program, caption, keys):
    program.click("push button", caption)
    for key in list(keys) + ["Accept"]:
        program.click("push button", key)


def come_to_rest(control):
    """Waits until the control stays where it is for a fifth of a second
    (the page glides on a little after a quick drag)."""
    last = []

    def resting():
        place = extents(control)
        still = last == [place]
        last[:] = [place]
        if not still:
            time.sleep(0.2)
        return still
    desk.wait_for(resting, "the page to come to rest", timeout=20)


def shot(desktop, folder, name):
    if folder:
        subprocess.run(["import", "-window", "root", os.path.join(folder, name + ".png")], env=desktop.env)


def run_screen(programs, work, size, shots):
    name = "{}x{}".format(*size)
    data = os.path.join(work, name, "data")
    data_folder(programs, data)
    desktop = desk.Desktop(os.path.join(work, name, "runtime"), screen=size)
    with desk.running(desktop, "NORV-" + name, os.path.join(programs, "NORV"), "--data-dir", data) as program:
        desktop.window(TITLE)
        wid = desktop.window_id(TITLE)

        open_pole_screen(desktop, program)
        next_button = program.control("push button", NEXT)
        shot(desktop, shots, name + "-pole-top")

        def client():
            x, y, w, h = desktop.geometry(wid)
            return x, max(y, 0), w, min(y + h, size[1]) - max(y, 0)

        if inside(extents(next_button), client()):
            raise SystemExit(name + ": NEXT is in view before any drag; the test shows nothing")

        before = windows(desktop, program)
        drag_into_view(desktop, program, wid, size, next_button, NEXT, before, shots, name)
        shot(desktop, shots, name + "-pole-next")

        # A tap on NEXT is a tap: the empty record is checked and a message names what is missing.
        x, y = desk.middle(next_button)
        desktop.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
        desk.wait_for(lambda: windows(desktop, program) - before, "the record check's message after a tap on NEXT")
        program.click("push button", "Dismiss")
        desk.wait_for(lambda: not (windows(desktop, program) - before), "the record check's message to close")

        # The confirmation of a saved value is in view when it appears.
        keypad(program, "Circumference ", "40")
        saved = program.control("label", SAVED)
        seen = []

        def saved_in_view():
            cx, cy, cw, ch = client()
            box = extents(saved)
            seen[:] = [f"{box} in the window's {cx},{cy} {cw}x{ch}"]
            return box[3] > 0 and inside(box, (cx, cy, cw, ch))
        try:
            desk.wait_for(saved_in_view, "the saved confirmation inside the window", timeout=20)
        except SystemExit:
            shot(desktop, shots, name + "-saved")
            raise SystemExit(name + ": the saved confirmation is out of view: " + seen[0])

        # The calculator fits the window, and nothing of it is cut or covered.
        program.click("push button", "Eff Circ calculator")
        desktop.window(CALCULATOR)
        dialog = program.control("dialog", CALCULATOR)

        def calculator_fits():
            window = desktop.geometry(wid)
            framed = desktop.frame(desktop.window_id(CALCULATOR))
            area = extents(dialog)
            parts = {part: extents(program.control(None, part)) for part in CALCULATOR_PARTS}
            seen[:] = [f"dialog framed {framed} in window {window}; " +
                       ", ".join(f"{part} at {box}" for part, box in parts.items())]
            apart = not overlap(parts["Advanced"], parts["Dismiss"])
            return inside(framed, window) and all(inside(box, area) for box in parts.values()) and apart
        try:
            desk.wait_for(calculator_fits, "the calculator inside the window", timeout=20)
        except SystemExit:
            raise SystemExit(name + ": the calculator does not fit: " + seen[0])
        finally:
            shot(desktop, shots, name + "-calculator")
        program.click("push button", "Dismiss")
        desktop.gone(CALCULATOR)

        # A check box reports its whole row, which a tap at its far end,
        # away from its box and text, ticks.
        flag = program.control("check box", "IT")
        program.into_view(flag, "IT")
        x, y, w, h = extents(flag)
        if h < 48:
            raise SystemExit(f"{name}: the check box IT reports {w}x{h}, not its row a finger high")
        tap = (x + w - 3, y + h - 3)
        desktop.xdotool("mousemove", "--sync", str(tap[0]), str(tap[1]), "click", "1")
        try:
            desk.wait_for(lambda: desk.states(flag).contains(desk.Atspi.StateType.CHECKED), "IT to be ticked",
                          timeout=20)
        except SystemExit:
            raise SystemExit(f"{name}: a tap at {tap} on the row of IT ({x},{y} {w}x{h}) did not tick it")

        # A complete pole record leads to NOTES, whose complete button lies
        # below the window too.
        program.fill("Location", "Main St")
        program.fill("Pole #", "P1")
        keypad(program, "Date Set Date", "80")
        for caption in ("Species", "Orig Treat", "Class", "Height"):
            choose(desktop, program, caption)
        # The list of methods is a menu: the keyboard takes its first entry.
        program.click("push button", "Inspection method")
        desktop.key("Down")
        desktop.key("Return")
        desk.wait_for(lambda: desk.find(program.application(), "label", "Select inspection methods") is None,
                      "an inspection method to be chosen", timeout=20)
        desktop.key("Escape")
        drag_into_view(desktop, program, wid, size, next_button, NEXT, before, shots, name)
        x, y = desk.middle(next_button)
        desktop.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
        # No circumference reference is shipped: the check says so and lets the record go on.
        desktop.window("Circumference check unavailable")
        program.click("push button", "Dismiss")
        complete = program.control("push button", COMPLETE)
        desk.wait_for(lambda: not (windows(desktop, program) - before), "the circumference notice to close")
        shot(desktop, shots, name + "-notes-top")
        if inside(extents(complete), client()):
            raise SystemExit(name + ": the complete button is in view before any drag; the test shows nothing")
        drag_into_view(desktop, program, wid, size, complete, COMPLETE, before, shots, name)
        shot(desktop, shots, name + "-notes-complete")
    print(name + " passed")


def run_tablet(programs, work, shots):
    """The tablet settings window on a 1280 x 800 screen."""
    size = (1280, 800)
    data = os.path.join(work, "tablet", "data")
    tablet.tablet_data_folder(programs, data)
    desktop = desk.Desktop(os.path.join(work, "tablet", "runtime"), screen=size)
    with desk.running(desktop, "NORV-tablet", os.path.join(programs, "NORV"), "--data-dir", data) as program:
        tablet.activate(desktop, program)
        program.click("menu item", "SETTINGS")
        program.click("menu item", "OPEN SETTINGS")
        desktop.window(SETTINGS)
        wid = desktop.window_id(SETTINGS)
        seen = []

        def fits():
            framed = desktop.frame(wid)
            seen[:] = [f"framed {framed}"]
            return inside(framed, (0, 0) + size)
        try:
            desk.wait_for(fits, "the settings window inside the screen", timeout=20)
        except SystemExit:
            raise SystemExit("tablet: the settings window leaves the screen: " + seen[0])
        finally:
            shot(desktop, shots, "tablet-settings")
    print("tablet passed")


def main(argv):
    if desk.tools_missing():
        return 77
    shots = argv[3] if len(argv) > 3 else os.environ.get("NORV_SCREENSHOT_DIR")
    if len(argv) > 2:
        with tempfile.TemporaryDirectory() as work:
            if argv[2] == "tablet":
                run_tablet(argv[1], work, shots)
            else:
                run_screen(argv[1], work, tuple(int(n) for n in argv[2].split("x")), shots)
        return 0
    # One process per desktop: an AT-SPI client keeps the bus it first met.
    for size in ("1280x800", "390x844", "tablet"):
        if subprocess.run([sys.executable, os.path.abspath(__file__), argv[1], size]).returncode != 0:
            return 1
    print("the handheld pages follow a finger at both sizes, and the windows fit the screen")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""The handheld page stays where the finger left it, on a desktop with a
window manager.

usage: steady_scroll.py PROGRAM_FOLDER [SCREENSHOT_FOLDER]

NORV starts in the handheld layout on a virtual X display with openbox, on a
390 x 844 screen, with an inspector set. A header is filled in and the pole
screen opened; the page is dragged with the pressed mouse (as a touch screen
that reports a mouse sends) until NEXT is inside the window. A circumference
is entered on the keypad: after Accept the page has not moved, NEXT is where
it was and whole in the window, the saved confirmation is in sight, and a tap
where NEXT was presses it. Then drags that start on a text box and on a
choice list move the page, focus neither and open nothing. Controls are found
over AT-SPI by role and accessible name. Exits 77 (skipped) without Xvfb,
openbox, xdotool, xprop, xwininfo, dbus-daemon or AT-SPI.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import finger_and_fit as finger  # noqa: E402  (the handheld data folder, drags and waits)
from finger_and_fit import desk  # noqa: E402  (the virtual desktop and the AT-SPI helpers)
from handheld_window import extents, inside  # noqa: E402  (boxes on the screen)

SIZE = (390, 844)
SAVED = "Saved locally. Expected effective circumference: 40 inches."


def focused(control):
    return desk.states(control).contains(desk.Atspi.StateType.FOCUSED)


def run(programs, work, shots):
    data = os.path.join(work, "data")
    finger.data_folder(programs, data)
    desktop = desk.Desktop(os.path.join(work, "runtime"), screen=SIZE)
    with desk.running(desktop, "NORV-steady", os.path.join(programs, "NORV"), "--data-dir", data) as program:
        desktop.window(finger.TITLE)
        wid = desktop.window_id(finger.TITLE)

        def client():
            x, y, w, h = desktop.geometry(wid)
            return x, max(y, 0), w, min(y + h, SIZE[1]) - max(y, 0)

        finger.open_pole_screen(desktop, program)
        next_button = program.control("push button", finger.NEXT)
        before = finger.windows(desktop, program)
        finger.drag_into_view(desktop, program, wid, SIZE, next_button, finger.NEXT, before, shots, "steady")

        # The keypad opened where the person sees its button; the page as it
        # stands under the open keypad is where Accept must leave it.
        program.click("push button", "Circumference ")
        for key in "40":
            program.click("push button", key)
        finger.come_to_rest(next_button)
        place = extents(next_button)
        if not inside(place, client()):
            raise SystemExit(f"NEXT at {place} is out of the window before Accept; the test shows nothing")
        finger.shot(desktop, shots, "steady-before-accept")
        program.click("push button", "Accept")
        saved = program.control("label", SAVED)
        desk.wait_for(lambda: not (finger.windows(desktop, program) - before), "the keypad to close")
        finger.come_to_rest(next_button)
        finger.shot(desktop, shots, "steady-after-accept")
        moved = extents(next_button)
        if moved != place:
            raise SystemExit(f"NEXT moved from {place} to {moved} after Accept")
        if not inside(extents(saved), client()):
            raise SystemExit(f"the saved confirmation at {extents(saved)} is out of the window {client()}")
        if extents(saved)[1] < moved[1] + moved[3]:
            raise SystemExit(f"the saved confirmation at {extents(saved)} covers NEXT at {moved}")

        # A tap where NEXT was presses NEXT: the empty record is checked.
        x, y = desk.middle(next_button)
        desktop.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
        desk.wait_for(lambda: finger.windows(desktop, program) - before, "the record check's message after a tap")
        program.click("push button", "Dismiss")
        desk.wait_for(lambda: not (finger.windows(desktop, program) - before), "the record check's message to close")

        # Drags from a text box and from a choice list pan the page and
        # neither focus nor open what they started on. The page scrolls a
        # little at this size: one drag each way, and one of them moves it.
        for role, name in (("text", "Pole #"), ("combo box", "Species")):
            control = program.control(role, name)
            program.into_view(control, name)
            finger.come_to_rest(control)
            if focused(control):
                raise SystemExit(f"{name} has the focus before the drag; the test shows nothing")
            places = [extents(control)]
            for rise in (120, -120):
                finger.press_drag(desktop, desk.middle(control), rise)
                finger.come_to_rest(control)
                places.append(extents(control))
                if focused(control):
                    finger.shot(desktop, shots, "steady-focused")
                    raise SystemExit(f"a drag from {name} gave it the focus")
                if finger.windows(desktop, program) - before:
                    finger.shot(desktop, shots, "steady-opened")
                    raise SystemExit(f"a drag from {name} opened a window")
            if max(abs(place[1] - places[0][1]) for place in places) < 10:
                raise SystemExit(f"drags from {name} did not move the page: {places}")
        finger.shot(desktop, shots, "steady-after-drags")
    print("390x844 passed")


def main(argv):
    if desk.tools_missing():
        return 77
    shots = argv[2] if len(argv) > 2 else os.environ.get("NORV_SCREENSHOT_DIR")
    with tempfile.TemporaryDirectory() as work:
        run(argv[1], work, shots)
    print("the handheld page stays where the finger left it")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

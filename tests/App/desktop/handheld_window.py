#!/usr/bin/env python3
"""The handheld window on a desktop with a window manager.

usage: handheld_window.py PROGRAM_FOLDER [WIDTHxHEIGHT]

NORV starts in the handheld layout on a virtual X display with openbox, once
on a 1280 x 800 screen and once on a 390 x 844 one: the window, with the
frame openbox gives it, lies inside the screen, and the Exit button is inside
the window. Maximised on the wide screen, the screen's column keeps its
width and sits in the middle. Controls are found over AT-SPI by role and
accessible name. Exits 77 (skipped) without Xvfb, openbox, xdotool, xprop,
xwininfo, dbus-daemon or AT-SPI.
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ConfigEditor", "desktop"))
import round_trip as desk  # noqa: E402  (the virtual desktop and the AT-SPI helpers)

TITLE = "DWKS NORV - HOME"


def extents(control):
    box = control.get_extents(desk.Atspi.CoordType.SCREEN)
    return box.x, box.y, box.width, box.height


def inside(inner, outer):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return x >= ox and y >= oy and x + w <= ox + ow and y + h <= oy + oh


def run_screen(programs, work, size):
    name = "{}x{}".format(*size)
    desktop = desk.Desktop(os.path.join(work, name, "runtime"), screen=size)
    with desk.running(desktop, "NORV-" + name, os.path.join(programs, "NORV"), "--data-dir",
                      os.path.join(work, name, "data")) as program:
        desktop.window(TITLE)
        wid = desktop.window_id(TITLE)
        screen = (0, 0, size[0], size[1])
        exit_button = program.control("push button", "Exit")
        seen = []

        def fits():
            framed = desktop.frame(wid)
            client = desktop.geometry(wid)
            button = extents(exit_button)
            seen[:] = [f"framed {framed}, client {client}, Exit at {button}"]
            return framed[3] > client[3] and inside(framed, screen) and inside(button, client)
        try:
            desk.wait_for(fits, "the framed window inside the " + name + " screen", timeout=30)
        except SystemExit:
            raise SystemExit(name + ": the window does not fit the screen: " + seen[0])

        if size[0] > 1000:
            # A double click on openbox's title bar maximises the window.
            framed, client = desktop.frame(wid), desktop.geometry(wid)
            desktop.xdotool("mousemove", "--sync", str(framed[0] + 40), str((framed[1] + client[1]) // 2),
                            "click", "--repeat", "2", "--delay", "80", "1")
            tagline = program.control(None, "NOTED OBSERVATIONS\nRECORDS AND VERIFICATION")

            def centred():
                client = desktop.geometry(wid)
                x, _, w, _ = extents(tagline)
                seen[:] = [f"client {client}, tagline at x {x} width {w}"]
                return client[2] > 1000 and w < 420 and abs(2 * x + w - 2 * client[0] - client[2]) <= 60
            try:
                desk.wait_for(centred, "the maximised window's column in the middle", timeout=30)
            except SystemExit:
                raise SystemExit(name + ": the maximised column is not in the middle: " + seen[0])
            if not inside(extents(exit_button), desktop.geometry(wid)):
                raise SystemExit(name + ": Exit lies outside the maximised window")
    print(name + " passed")


def main(argv):
    if desk.tools_missing():
        return 77
    if len(argv) > 2:
        with tempfile.TemporaryDirectory() as work:
            run_screen(argv[1], work, tuple(int(n) for n in argv[2].split("x")))
        return 0
    # One process per desktop: an AT-SPI client keeps the bus it first met.
    for size in ("1280x800", "390x844"):
        if subprocess.run([sys.executable, os.path.abspath(__file__), argv[1], size]).returncode != 0:
            return 1
    print("the handheld window fits both screens")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

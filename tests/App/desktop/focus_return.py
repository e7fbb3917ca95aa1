#!/usr/bin/env python3
"""The focus after a file dialog, by keys alone.

usage: focus_return.py PROGRAM_FOLDER

NORV runs in the handheld layout on a 390 x 844 virtual display with openbox
and the accessibility bus, on a data folder whose settings name an
inspector. A record is begun from HOME through HEADER and the pole screen
to NOTES and IMAGES (its fields filled as a person fills them). Then the
keyboard alone: Tab to "Image 1", Return, Tab to "Image from file", Return;
in the real file dialog the path of a picture is typed into the name box
(its completion list opens) and Return pressed. With no dialog after it,
the program's window must have the focus on the button that opened the
dialog, the one that now adds the next photo ("Image 2"), as AT-SPI reports
it; a Space then presses that button (the IMAGE question opens), not a
hidden control, and Escape closes the question with the focus back on it.
Exits 77 (skipped) without Xvfb, openbox, xdotool, xprop, dbus-daemon,
ImageMagick's import or AT-SPI.
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "ConfigEditor", "desktop"))
sys.path.insert(0, HERE)
import round_trip as desk  # noqa: E402  (the virtual desktop and the AT-SPI helpers)
import keyboard_reader as reader  # noqa: E402  (focus, Tab and Return)
from keyboard_reader import fail  # noqa: E402

IMAGES = "DWKS NORV - IMAGES"


def described(node):
    return "nothing" if node is None else f"the {node.get_role_name()} {node.get_name()!r}"


def focused_on(program, title, name):
    """Waits until the window of that title has the focus on the control
    of that name; the control focused, else None after a failure."""
    try:
        return desk.wait_for(lambda: (lambda f: f if f is not None and f.get_name() == name else None)(
            reader.focused(program, title)), f"the focus on {name!r} in {title}", timeout=20)
    except SystemExit:
        fail(f"{title}: the focus is on {described(reader.focused(program, title))}, not {name!r}")
        return None


def to_images(desktop, program):
    """A record as far as IMAGES, its fields filled by pointer as in
    keyboard_reader.py; what is judged here is done by keys."""
    desktop.window("DWKS NORV - HOME")
    program.click("push button", "Header information")
    desktop.window("DWKS NORV - HEADER")
    program.fill("Job Number", "WR-0417")
    program.fill("Map number", "Feeder 12")
    reader.choose(desktop, program, "Weather", "Overcast")
    program.click("push button", "Continue to Pole Info")
    desktop.window("DWKS NORV - POLE INFO")
    program.fill("Pole #", "P-100")
    reader.keypad(desktop, program, "Date Set Date", "75")
    for caption, value in (("Species", "SP"), ("Orig Treat", "CCA"), ("Class", "4"), ("Height", "40")):
        reader.choose(desktop, program, caption, value)
    reader.keypad(desktop, program, "Circumference ", "41")
    program.click("push button", "Inspection method")
    desk.wait_for(lambda: any(node.get_name() == "Visual" and node.get_role_name().endswith("menu item")
                              for node, _ in reader.objects(program.application())), "the method menu")
    desktop.key("Down")
    desktop.key("Return")
    program.click("push button", "Continue to Notes")
    # The record's check may say the circumference has no reference first.
    desk.wait_for(lambda: desktop.shown("DWKS NORV - NOTES") or any(
        child.get_role_name() == "dialog" for child in desk.children(program.application())), "NOTES or the check")
    if not desktop.shown("DWKS NORV - NOTES"):
        desktop.key("Return")
    desktop.window("DWKS NORV - NOTES")
    program.click("push button", "Images")
    desktop.window(IMAGES)


def image_from_file(desktop, program, picture):
    """By keys alone: the picture chosen in the real file dialog."""
    reader.press_with_enter(desktop, program, "IMAGES", "Image 1", lambda: desktop.shown("IMAGE"))
    desktop.window("IMAGE")
    reader.press_with_enter(desktop, program, "IMAGE", "Image from file", lambda: desktop.shown("Select image"))
    desktop.window("Select image")
    box = desk.wait_for(lambda: reader.focused(program, "Select image"), "the focus in the file dialog", timeout=20)
    if box.get_role_name() != "text":
        fail(f"Select image: the focus starts on {described(box)}, not the name box")
    desktop.key("ctrl+a")
    desktop.type(picture)
    desk.wait_for(lambda: desk.Atspi.Text.get_text(box, 0, -1) == picture, "the name box to read the path", timeout=20)
    # The first Return may only take the completion list's entry.
    for _ in range(3):
        desktop.key("Return")
        try:
            desk.wait_for(lambda: not desktop.shown("Select image"), "the file dialog to close", timeout=8)
            break
        except SystemExit:
            continue
    desktop.window(IMAGES)
    program.control("push button", "Delete image 1")


def main(argv):
    if desk.tools_missing("import"):
        return 77
    programs = os.path.abspath(argv[1])
    with tempfile.TemporaryDirectory() as work:
        picture = os.path.join(work, "pictures", "pole.png")
        os.makedirs(os.path.dirname(picture))
        desk.write_png(picture, 64, 48, (200, 30, 30))
        os.makedirs(os.path.join(work, "files"))
        os.chdir(os.path.join(work, "files"))
        changes = [("<Inspector></Inspector>", "<Inspector>Pat Lee</Inspector>")]
        with reader.norv(programs, work, changes=changes) as (desktop, program):
            to_images(desktop, program)
            image_from_file(desktop, program, picture)
            opener = focused_on(program, IMAGES, "Image 2")
            if opener is not None:
                desktop.key("space")
                try:
                    desk.wait_for(lambda: desktop.shown("IMAGE"), "Space to open the IMAGE question", timeout=20)
                except SystemExit:
                    fail(f"{IMAGES}: Space on the focused 'Image 2' opens nothing (shown: "
                         f"{[c.get_name() for c in desk.children(program.application())]})")
                else:
                    desktop.window("IMAGE")
                    desktop.key("Escape")
                    desktop.gone("IMAGE")
                    focused_on(program, IMAGES, "Image 2")
            reader.drawn(desktop, program.control("push button", "Image 2"))
            if os.environ.get("NORV_SCREENSHOT_DIR"):
                subprocess.run(["import", "-window", "root",
                                     os.path.join(os.environ["NORV_SCREENSHOT_DIR"], "focus-after-chooser.png")],
                                    env=desktop.env)
    return reader.verdict("the focus is back on the opener after the file dialog")


if __name__ == "__main__":
    sys.exit(main(sys.argv))

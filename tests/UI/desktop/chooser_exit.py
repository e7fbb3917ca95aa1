#!/usr/bin/env python3
"""NORV ends cleanly after a screen reader has read its file dialog.

usage: chooser_exit.py PROGRAM_FOLDER [ROUNDS]

On a virtual desktop as round_trip.py sets up, NORV is started in a crowded
folder, and an AT-SPI client (as a screen reader) opens SETTINGS > UPLOAD
CFG, reads every row of the file dialog's lists, types the full path of
another crowded folder (the dialog changes folder), reads the rows again,
cancels, goes back HOME and presses Exit. Each round must end with exit
status 0 and nothing from the sanitizers in the program's output. Exits 77
(skipped) without Xvfb, openbox, xdotool, xprop, dbus-daemon or AT-SPI.
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ConfigEditor", "desktop"))
import round_trip as desk  # noqa: E402  (the virtual desktop and the AT-SPI helpers)

ROUNDS = 4
# Folders and configuration files of the folder the program starts in, and
# of the one typed into the dialog.
FIRST = (40, 80)
SECOND = (20, 40)
TITLE = "Install NORV.cfg"


def crowded_folder(path, prefix, folders, files):
    """A folder of sub-folders and configuration files (what the dialog's
    filter lists) and other files."""
    os.makedirs(path)
    for i in range(folders):
        os.makedirs(os.path.join(path, f"{prefix}-folder-{i:03}"))
    for i in range(files):
        for suffix in (".cfg", ".txt"):
            with open(os.path.join(path, f"{prefix}-file-{i:03}{suffix}"), "w") as f:
                f.write("x" * i)


def walk(node):
    """The names of every object under node, read child by child as a screen
    reader exploring the dialog does (rows of the lists included)."""
    try:
        names = [node.get_name()]
    except Exception:  # the object went away while it was read
        return []
    return names + [name for child in desk.children(node) for name in walk(child)]


def read_dialog(program, wanted):
    """Reads the whole dialog until one of its objects is named wanted (the
    folder shown, the first row of its list)."""
    desk.wait_for(lambda: wanted in walk(program.control(None, TITLE)), f"{wanted!r} in {TITLE}")


def round_once(desktop, programs, work, number):
    first, second = (os.path.join(work, name) for name in ("first", "second"))
    data = os.path.join(work, f"data-{number}")
    os.makedirs(data)
    program = desk.Program(desktop, f"NORV-{number}", os.path.join(programs, "NORV"), "--data-dir", data, cwd=first)
    try:
        desktop.window("DWKS NORV - HOME")
        program.click("push button", "Settings")
        desktop.window("DWKS NORV - SETTINGS")
        program.click("push button", "Install configuration file")
        desktop.window(TITLE)
        read_dialog(program, "first-folder-000")
        # The name box has the focus: a folder's full path changes folder.
        # The dialog is read all the while, its completer's list included.
        box = program.control("text", None)
        desktop.type(second)
        desk.wait_for(lambda: walk(program.control(None, TITLE)) and desk.Atspi.Text.get_text(box, 0, -1) == second,
                      "the name box to read " + second)
        desktop.key("Return")
        read_dialog(program, second)
        read_dialog(program, "second-folder-000")
        cancel = desk.find(program.control(None, TITLE), "push button", "Cancel")
        desk.Atspi.Action.do_action(cancel, 0)
        desktop.gone(TITLE)
        program.click("push button", "Back to Home")
        desktop.window("DWKS NORV - HOME")
        program.click("push button", "Exit")
        try:
            status = program.process.wait(timeout=desk.TIMEOUT)
        except Exception:
            raise SystemExit(program.name + " did not end after Exit")
        text = program.output()
        if status != 0 or "Sanitizer" in text or "runtime error:" in text:
            raise SystemExit(f"{program.name} ended with {status} after Exit, or a sanitizer spoke")
    except SystemExit:
        program.report()
        raise
    finally:
        if program.process.poll() is None:
            program.process.kill()
            program.process.wait()
    print(f"round {number}: exited 0")


def main(argv):
    tools = ("Xvfb", "openbox", "xdotool", "xprop", "dbus-daemon")
    bus_launcher = shutil.which("at-spi-bus-launcher", path="/usr/libexec:/usr/lib/at-spi2-core")
    if not all(shutil.which(tool) for tool in tools) or bus_launcher is None or desk.load_atspi() is None:
        print("one of " + ", ".join(tools) + " or AT-SPI (at-spi2-core, python3-gi, gir1.2-atspi-2.0) is missing")
        return 77
    rounds = int(argv[2]) if len(argv) > 2 else ROUNDS
    with tempfile.TemporaryDirectory() as work:
        crowded_folder(os.path.join(work, "first"), "first", *FIRST)
        crowded_folder(os.path.join(work, "second"), "second", *SECOND)
        desktop = desk.Desktop(os.path.join(work, "runtime"))
        try:
            for number in range(1, rounds + 1):
                round_once(desktop, argv[1], work, number)
        finally:
            desktop.close()
    print("every exit was clean")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

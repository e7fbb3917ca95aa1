#!/usr/bin/env python3
"""The FILE screen, Backup and Restore and the exports as a keyboard and a
screen reader meet them.

usage: file_reader.py PROGRAM_FOLDER

NORV runs in the handheld layout on a 390 x 844 virtual display with openbox
and the accessibility bus. The FILE screen is read and walked; then BACKUP,
EXPORT GPKG, EXPORT EXCEL and EXPORT ACCESS, each pressed with Enter, open
their file dialogs, and RESTORE its question first: each dialog's tree is
read (every focusable object named), it is walked with Tab and Shift+Tab in
reading order with a focus frame, and it closes with Escape. A backup is
then saved from the keyboard alone: the name typed into the focused name
box and Return (the dialog's primary button), after which "Backup saved"
names the file, which exists. Exits 77 (skipped) without Xvfb, openbox,
xdotool, xprop, dbus-daemon, ImageMagick's import or AT-SPI.
"""
import os
import re
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "ConfigEditor", "desktop"))
sys.path.insert(0, HERE)
import round_trip as desk  # noqa: E402  (the virtual desktop and the AT-SPI helpers)
import keyboard_reader as reader  # noqa: E402  (reading and walking a window)
from keyboard_reader import fail, has  # noqa: E402

FILES = "DWKS NORV - FILE"
# The FILE screen's buttons and the titles of the dialogs they open.
OPERATIONS = (("Backup", "Save database backup"), ("Export GeoPackage", "Export GeoPackage"),
              ("Export Excel", "Export Excel workbook"), ("Export Access", "Export Microsoft Access database"),
              ("Restore", "Restore backup?"), (None, "Select DWKS NORV backup"))


def showing(program, title):
    return any(child.get_name() == title and has(child, desk.Atspi.StateType.SHOWING)
               for child in desk.children(program.application()))


def file_dialogs(desktop, program):
    for button, title in OPERATIONS:
        if button:
            reader.press_with_enter(desktop, program, "FILE", button, lambda: showing(program, title))
        desktop.window(re.escape(title))  # xdotool takes a pattern
        reader.walk_screen(desktop, program, title)
        if title == "Restore backup?":
            # Continue goes on to the file to restore.
            reader.press_with_enter(desktop, program, title, "Continue", lambda: not showing(program, title))
            continue
        desktop.key("Escape")
        try:
            desk.wait_for(lambda: not showing(program, title), f"Escape to close {title}", timeout=20)
        except SystemExit:
            fail(f"{title}: Escape does not close it")
            raise
        desktop.window(FILES)


def backup_by_keyboard(desktop, program, folder):
    path = os.path.join(folder, "keyboard.norvbackup")
    reader.press_with_enter(desktop, program, "FILE", "Backup", lambda: showing(program, "Save database backup"))
    desktop.window("Save database backup")
    box = desk.wait_for(lambda: reader.focused(program, "Save database backup"), "the focus in the dialog", timeout=20)
    if box.get_role_name() != "text":
        fail(f"Save database backup: the focus starts on the {box.get_role_name()} {box.get_name()!r}, not the name")
        box = program.click("text", "File name:")
    desktop.key("ctrl+a")
    desktop.type(path)
    desk.wait_for(lambda: desk.Atspi.Text.get_text(box, 0, -1) == path, "the name box to read the path", timeout=20)
    desktop.key("Return")
    desktop.window("Backup saved")
    program.control("label", path)
    if not os.path.isfile(path):
        fail(f"Backup saved names {path}, which is not there")
    reader.walk_screen(desktop, program, "Backup saved")
    desktop.key("Return")
    desk.wait_for(lambda: not showing(program, "Backup saved"), "Return to close the message", timeout=20)


def main(argv):
    if desk.tools_missing("import"):
        return 77
    with tempfile.TemporaryDirectory() as work:
        # The file dialogs open in the program's working folder: an empty one.
        os.makedirs(os.path.join(work, "files"))
        os.chdir(os.path.join(work, "files"))
        with reader.norv(argv[1], work) as (desktop, program):
            desktop.window("DWKS NORV - HOME")
            program.control("push button", "File")
            reader.press_with_enter(desktop, program, "HOME", "File", lambda: desktop.shown(FILES))
            desktop.window(FILES)
            reader.walk_screen(desktop, program, FILES)
            file_dialogs(desktop, program)
            backup_by_keyboard(desktop, program, work)
    return reader.verdict("the FILE screen and its dialogs walked")


if __name__ == "__main__":
    sys.exit(main(sys.argv))

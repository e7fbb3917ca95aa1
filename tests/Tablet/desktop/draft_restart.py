#!/usr/bin/env python3
"""The open tablet record outlives the program.

usage: draft_restart.py PROGRAM_FOLDER

NORV runs in the tablet layout on a virtual X display: a new record is
opened on the form, a pole number typed into it and the window closed (the
program asks "Finish editing this record?"); then the program ends as a
session's end ends it (SIGTERM) or dies (SIGKILL once the draft is written).
Started again on the same data folder, the next new record is that draft
with the typed pole number; sqlite3 reads the draft in between. Controls are
found over AT-SPI by role and accessible name. Exits 77 (skipped) without
Xvfb, openbox, xdotool, xprop, dbus-daemon or AT-SPI.
"""
import os
import re
import signal
import sqlite3
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ConfigEditor", "desktop"))
import round_trip as desk  # noqa: E402  (the virtual desktop and the AT-SPI helpers)

NEW_RECORD = "new + record 0"
POLE = "Pole #"
LEAVE_TITLE = "Finish editing this record?"


def tablet_data_folder(programs, folder):
    """A data folder whose settings put NORV in the tablet layout."""
    os.makedirs(folder)
    with open(os.path.join(programs, "settings.xml"), encoding="utf-8") as shipped:
        text = shipped.read()
    if "<Mode>Handheld</Mode>" not in text:
        raise SystemExit("the shipped settings name no mode")
    with open(os.path.join(folder, "settings.xml"), "w", encoding="utf-8") as settings:
        settings.write(text.replace("<Mode>Handheld</Mode>", "<Mode>Tablet</Mode>"))


def records(folder):
    """(status, pole number) of every record, read by the sqlite3 module."""
    database = os.path.join(folder, "inspections.sqlite3")
    if not os.path.exists(database):
        return []
    try:
        with sqlite3.connect("file:" + database + "?mode=ro", uri=True) as db:
            return db.execute("SELECT status, pole_number FROM inspections ORDER BY id").fetchall()
    except sqlite3.Error:
        return []


def activate(desktop, program):
    """Gives the program's main window the keyboard."""
    def active():
        ids = desktop.xdotool("search", "--onlyvisible", "--pid", str(program.process.pid)).stdout.split()
        if not ids:
            return False
        if desktop.xdotool("getactivewindow").stdout.strip() in ids:
            return True
        desktop.xdotool("windowactivate", ids[0])
        return False
    desk.wait_for(active, program.name + " to be active")


def pole_text(program):
    box = program.control("text", POLE)
    return desk.Atspi.Text.get_text(box, 0, -1)


def ended(program, how):
    """Waits for the program to end; its exit status."""
    try:
        return program.process.wait(timeout=desk.TIMEOUT)
    except Exception:
        raise SystemExit(program.name + " did not end after " + how)


def run_case(desktop, programs, work, name, typed, stop):
    """One start, edit and end, then a second start that must resume."""
    folder = os.path.join(work, name)
    tablet_data_folder(programs, folder)
    command = (os.path.join(programs, "NORV"), "--data-dir", folder)
    first = desk.Program(desktop, name + "-first", *command)
    started = [first]
    try:
        first.click("push button", NEW_RECORD)
        first.fill(POLE, typed)
        stop(desktop, first, folder, typed)
        if records(folder) != [("Draft", typed)]:
            raise SystemExit(name + ": the database holds " + repr(records(folder)) + " after the first run")

        second = desk.Program(desktop, name + "-second", *command)
        started.append(second)
        second.click("push button", NEW_RECORD)
        desk.wait_for(lambda: pole_text(second) == typed, "the resumed draft to show " + typed)
        second.process.send_signal(signal.SIGTERM)
        status = ended(second, "SIGTERM")
        if status != 0:
            raise SystemExit(f"{name}: the second run ended with {status} after SIGTERM")
        if records(folder) != [("Draft", typed)]:
            raise SystemExit(name + ": the database holds " + repr(records(folder)) + " after the second run")
    except SystemExit:
        for program in started:
            program.report()
        raise
    finally:
        for program in started:
            if program.process.poll() is None:
                program.process.kill()
                program.process.wait()
    print(name + " passed")


def close_and_ask(desktop, program):
    """Closes the window as its title bar's X would; the program asks first."""
    activate(desktop, program)
    desktop.key("alt+F4")
    desktop.window(re.escape(LEAVE_TITLE))  # xdotool takes a pattern
    for answer in ("Save", "Discard", "Stay"):
        program.control("push button", answer)
    if program.process.poll() is not None:
        raise SystemExit("the window closed with a record open")


def term_while_asked(desktop, program, folder, typed):
    close_and_ask(desktop, program)
    program.process.send_signal(signal.SIGTERM)
    status = ended(program, "SIGTERM")
    if status != 0:
        raise SystemExit(f"SIGTERM ended the program with {status}, not in order")


def term_while_typing(desktop, program, folder, typed):
    # At once, within the pause after which a draft is written anyway.
    program.process.send_signal(signal.SIGTERM)
    status = ended(program, "SIGTERM")
    if status != 0:
        raise SystemExit(f"SIGTERM ended the program with {status}, not in order")


def kill_after_draft(desktop, program, folder, typed):
    close_and_ask(desktop, program)
    desk.wait_for(lambda: records(folder) == [("Draft", typed)], "the draft with " + typed)
    program.process.send_signal(signal.SIGKILL)
    ended(program, "SIGKILL")


def main(argv):
    if desk.tools_missing():
        return 77
    with tempfile.TemporaryDirectory() as work:
        desktop = desk.Desktop(os.path.join(work, "runtime"))
        try:
            for name, typed, stop in (("term-while-asked", "T-1", term_while_asked),
                                      ("term-while-typing", "T-2", term_while_typing),
                                      ("kill-after-draft", "K-1", kill_after_draft)):
                run_case(desktop, argv[1], work, name, typed, stop)
        finally:
            desktop.close()
    print("drafts survived every end")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

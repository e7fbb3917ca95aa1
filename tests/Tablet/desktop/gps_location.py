#!/usr/bin/env python3
"""A GPS capture from the system location service, on a machine without one.

usage: gps_location.py PROGRAM_FOLDER [SHOT_FOLDER]

NORV runs in the tablet layout with the shipped GPS settings (no serial
receiver chosen) on a virtual X display under openbox. The GPS tool of a new
record opens the capture; its GPS button asks the location service. While a
service searches, a progress bar whose accessible name names the service
and the seconds left shows; no serial port is opened, so nothing speaks of a
COM port. Where no location service answers (one that is not there refuses
at once), the capture ends with a sentence that names the service and says
why. Screenshots of both moments go to SHOT_FOLDER when given. Controls
are found over AT-SPI by role and accessible name. Exits 77 (skipped)
without Xvfb, openbox, xdotool, xprop, dbus-daemon or AT-SPI.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ConfigEditor", "desktop"))
import round_trip as desk  # noqa: E402  (the virtual desktop and the AT-SPI helpers)
import draft_restart as tablet  # noqa: E402

ASKING = re.compile(r"^Asking the system location service for a position: (\d+) s left$")
FAILED = "GPS unavailable. Previous coordinates retained. "


def named(node, role, pattern):
    """The first showing object of that role whose name matches pattern."""
    try:
        if node.get_role_name() == role and desk.visible(node) and pattern.match(node.get_name() or ""):
            return node
    except Exception:
        return None
    for child in desk.children(node):
        found = named(child, role, pattern)
        if found:
            return found
    return None


def shoot(desktop, folder, name):
    if folder:
        subprocess.run(["import", "-window", "root", os.path.join(folder, name + ".png")], env=desktop.env, check=True)


def main(argv):
    if len(argv) not in (2, 3):
        raise SystemExit(__doc__)
    programs = os.path.abspath(argv[1])
    shots = os.path.abspath(argv[2]) if len(argv) == 3 else None
    needed = ("Xvfb", "openbox", "xdotool", "xprop", "dbus-daemon", "import")
    if any(shutil.which(tool) is None for tool in needed) or desk.load_atspi() is None:
        print("skipped: needs " + ", ".join(needed) + " and AT-SPI")
        return 77
    work = tempfile.mkdtemp(prefix="norv-gps-")
    desktop = desk.Desktop(os.path.join(work, "runtime"))
    program = None
    try:
        folder = os.path.join(work, "data")
        tablet.tablet_data_folder(programs, folder)
        program = desk.Program(desktop, "NORV", os.path.join(programs, "NORV"), "--data-dir", folder)
        program.click("push button", tablet.NEW_RECORD)
        program.click("push button", "gps")
        program.click("push button", "GPS")

        def asking_or_failed():
            application = program.application()
            if application is None:
                return None
            application.clear_cache()
            return (named(application, "progress bar", ASKING) or
                    named(application, "label", re.compile("^" + re.escape(FAILED) + ".+")))
        # A service that is not there may refuse at once; one that searches
        # shows the time left first.
        seen = desk.wait_for(asking_or_failed, "the location request to start", timeout=20)
        if seen.get_role_name() == "progress bar":
            left = int(ASKING.match(seen.get_name()).group(1))
            if not 0 < left <= 30:
                raise SystemExit(f"the request shows {left} s left")
            shoot(desktop, shots, "gps-location-asking")

        def failed():
            application = program.application()
            if application is None:
                return None
            application.clear_cache()
            return named(application, "label", re.compile("^" + re.escape(FAILED) + ".+"))
        sentence = desk.wait_for(failed, "the location request to end", timeout=60).get_name()
        shoot(desktop, shots, "gps-location-failed")
        reason = sentence[len(FAILED):]
        if "location service" not in reason.lower() and "location permission" not in reason.lower():
            raise SystemExit("the failure does not name the location service: " + sentence)
        if re.search(r"\bCOM\d", program.output()) or named(program.application(), "label", re.compile(r".*\bCOM\d")):
            raise SystemExit("the capture spoke of a serial port")
        print("the capture said: " + sentence)
        print("gps_location passed")
        return 0
    except SystemExit:
        if program:
            program.report()
        raise
    finally:
        if program and program.process.poll() is None:
            program.process.kill()
            program.process.wait()
        desktop.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv))

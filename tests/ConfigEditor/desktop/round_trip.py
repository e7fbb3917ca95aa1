#!/usr/bin/env python3
"""Both programs as a person uses them, on a virtual X display.

usage: round_trip.py PROGRAM_FOLDER

NORVconfig (on its own data folder) adds a customer and exports NORV.cfg;
python's zipfile tests the package; NORV (on another data folder, as
another device) installs it through SETTINGS > UPLOAD CFG, opens the header
and picks the new customer from its list, which NORV then saves in the
record. Needs Xvfb, openbox and xdotool; exits 77 (skipped) without them.
The clicks are at places of the two windows on a 1280 x 800 screen.
"""
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import zipfile

CUSTOMER = "Juniper Valley Electric"
TIMEOUT = 120


def wait_for(condition, what, timeout=TIMEOUT):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return
        time.sleep(0.2)
    raise SystemExit("timed out waiting for " + what)


class Desktop:
    def __init__(self):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                     pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            self.env = dict(os.environ, DISPLAY=":" + f.readline().strip(), QT_QPA_PLATFORM="xcb")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.processes = [subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL)]

    def start(self, *command):
        process = subprocess.Popen(command, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(process)
        return process

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=self.env, capture_output=True, text=True)

    def window(self, title):
        """Waits until a window of that title is shown and active."""
        wait_for(lambda: self.xdotool("search", "--onlyvisible", "--name", "^" + title + "$").stdout.strip(),
                 "the window " + title)
        ids = self.xdotool("search", "--onlyvisible", "--name", "^" + title + "$").stdout.split()
        wait_for(lambda: self.xdotool("getactivewindow").stdout.strip() in ids, title + " to be active")
        time.sleep(0.3)  # its first paint, before input reaches it

    def shown(self, title):
        return bool(self.xdotool("search", "--onlyvisible", "--name", "^" + title + "$").stdout.strip())

    def gone(self, title):
        wait_for(lambda: not self.shown(title), title + " to close")

    def answer(self, title, path):
        """Types the path into the file dialog and presses Return until the
        dialog has taken it (the first Return may only close the name
        completer)."""
        self.type(path)
        for _ in range(5):
            self.key("Return")
            end = time.monotonic() + 3
            while time.monotonic() < end and self.shown(title):
                time.sleep(0.2)
            if not self.shown(title):
                return
        raise SystemExit("the dialog " + title + " did not take " + path)

    def click(self, x, y):
        self.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
        time.sleep(0.3)

    def type(self, text):
        self.xdotool("type", "--delay", "20", text)

    def key(self, name):
        self.xdotool("key", name)

    def close(self):
        for process in reversed(self.processes):
            process.kill()
            process.wait()
        self.xvfb.kill()
        self.xvfb.wait()


def main(argv):
    if not all(shutil.which(tool) for tool in ("Xvfb", "openbox", "xdotool")):
        print("Xvfb, openbox or xdotool is missing")
        return 77
    with tempfile.TemporaryDirectory() as work:
        return round_trip(argv[1], work)


def round_trip(programs, work):
    office, device, out = (os.path.join(work, name) for name in ("office", "device", "out"))
    for folder in (office, device, out):
        os.makedirs(folder, exist_ok=True)
    package = os.path.join(out, "NORV.cfg")
    desktop = Desktop()
    try:
        desktop.start(os.path.join(programs, "NORVconfig"), "--data-dir", office)
        desktop.window("NORV Configuration Editor")
        desktop.click(217, 96)    # Customers
        desktop.click(433, 633)   # Add
        desktop.window("Add entry")
        for (x, y), text in (((640, 188), CUSTOMER), ((640, 270), "12 Mill Road"), ((640, 434), "Ogallala"),
                             ((640, 516), "NE"), ((640, 598), "69153")):
            desktop.click(x, y)
            desktop.type(text)
        desktop.click(647, 688)   # Accept
        desktop.gone("Add entry")
        desktop.click(217, 488)   # Export Configuration
        desktop.click(765, 283)   # EXPORT NORV.cfg
        desktop.window("Choose the folder for NORV.cfg")
        desktop.answer("Choose the folder for NORV.cfg", out)
        wait_for(lambda: os.path.exists(package), "NORV.cfg")

        with zipfile.ZipFile(package) as archive:
            if archive.testzip() is not None:
                raise SystemExit("damaged entry in NORV.cfg")
        tested = subprocess.run([sys.executable, "-m", "zipfile", "-t", package], capture_output=True, text=True)
        if tested.returncode != 0:
            raise SystemExit("python3 -m zipfile -t failed: " + tested.stderr)

        desktop.start(os.path.join(programs, "NORV"), "--data-dir", device)
        desktop.window("DWKS NORV - HOME")
        desktop.click(737, 407)   # SETTINGS
        desktop.window("DWKS NORV - SETTINGS")
        desktop.click(640, 404)   # UPLOAD CFG
        desktop.window("Install NORV.cfg")
        desktop.answer("Install NORV.cfg", package)
        desktop.window("Install configuration")
        desktop.click(588, 539)   # Install
        desktop.window("Configuration installed")
        desktop.click(716, 473)   # Dismiss
        desktop.window("DWKS NORV - HOME")
        desktop.click(520, 407)   # HEADER
        desktop.window("DWKS NORV - HEADER")
        desktop.click(640, 140)   # the Customer list
        desktop.type(CUSTOMER[:7])
        desktop.key("Return")

        database = os.path.join(device, "inspections.sqlite3")

        def saved():
            try:
                with sqlite3.connect("file:" + database + "?mode=ro", uri=True) as db:
                    return [row[0] for row in db.execute("SELECT customer FROM inspections")] == [CUSTOMER]
            except sqlite3.Error:
                return False
        wait_for(saved, "NORV to save the chosen customer")
    finally:
        desktop.close()
    print("round trip passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

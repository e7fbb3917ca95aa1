#!/usr/bin/python3
"""The programs end cleanly after a screen reader has read their file dialog.

usage: chooser_exit.py PROGRAM_FOLDER [--preload LIBRARY]...

On a virtual desktop as round_trip.py sets up, NORV and NORVconfig are each
started in a crowded folder, and an AT-SPI client (as a screen reader) opens
the dialog that picks a NORV.cfg and reads every object of it, the hidden
ones included (the rows of the list the dialog does not show). Then a path
is typed into the name box and Return pressed: a file in another crowded
folder (the program refuses it; its message is closed) or that folder (the
dialog changes folder and is read again, then cancelled). Then the program
is ended: NORV with HOME's Exit, NORVconfig by closing its window. Each must
end with exit status 0 and nothing from the sanitizers in its output.

--preload puts a library into the programs' LD_PRELOAD (the sanitizer's
runtime and a probe that makes a stale read inside Qt visible to it).

Exits 77 (skipped) only when the desktop's packages are not installed; with
them installed, a tool or module that cannot be used is a failure.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ConfigEditor", "desktop"))
import round_trip as desk  # noqa: E402  (the virtual desktop and the AT-SPI helpers)

# What scripts/setup installs for the tests on a virtual desktop.
PACKAGES = ("xvfb", "openbox", "xdotool", "x11-utils", "dbus-daemon", "at-spi2-core", "python3-gi",
            "gir1.2-atspi-2.0")
TOOLS = ("Xvfb", "openbox", "xdotool", "xprop", "dbus-daemon")
TITLE = "Install NORV.cfg"
# Folders and configuration files of the folder the programs start in, and
# of the one typed into the dialog.
FIRST = (60, 60)
SECOND = (20, 20)


def installed(package):
    status = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package], capture_output=True, text=True)
    return status.returncode == 0 and status.stdout == "install ok installed"


def missing_parts():
    """What the test needs and cannot use, as words."""
    missing = [tool for tool in TOOLS if not shutil.which(tool)]
    if shutil.which("at-spi-bus-launcher", path="/usr/libexec:/usr/lib/at-spi2-core") is None:
        missing.append("at-spi-bus-launcher")
    if desk.load_atspi() is None:
        missing.append(f"the AT-SPI module (gi, Atspi 2.0) in {sys.executable}")
    return missing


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
    reader exploring the dialog does (hidden objects and rows included)."""
    try:
        names = [node.get_name()]
    except Exception:  # the object went away while it was read
        return []
    return names + [name for child in desk.children(node) for name in walk(child)]


class Program(desk.Program):
    """A program started with its own settings folder, where the file dialog
    finds the view it shows, and the preloaded libraries."""

    def __init__(self, desktop, name, command, cwd, work, preload, view):
        self.desktop, self.name = desktop, name
        self.log = os.path.join(work, name + ".log")
        settings = os.path.join(work, name + "-settings")
        os.makedirs(settings)
        with open(os.path.join(settings, "QtProject.conf"), "w") as f:
            f.write(f"[FileDialog]\nviewMode={view}\n")
        env = dict(desktop.env, XDG_CONFIG_HOME=settings)
        if preload:
            env["LD_PRELOAD"] = " ".join(preload)
        with open(self.log, "wb") as output:
            self.process = subprocess.Popen(command, env=env, stdout=output, stderr=subprocess.STDOUT, cwd=cwd)
        desktop.processes.append(self.process)

    def read_dialog(self, wanted):
        """Reads the whole dialog until one of its objects is named wanted."""
        desk.wait_for(lambda: wanted in walk(self.control(None, TITLE)), f"{wanted!r} in {TITLE}")

    def message(self):
        """The title of a dialog the program shows besides the file dialog."""
        application = self.application()
        for window in desk.children(application) if application else []:
            if window.get_role_name() in ("dialog", "alert") and desk.visible(window) and window.get_name() != TITLE:
                return window.get_name()
        return None

    def dismiss(self, title):
        """Presses the button that closes the message of that title."""
        def button():
            window = self.control(None, title)
            return next(filter(None, (desk.find(window, "push button", name) for name in ("Dismiss", "OK", "Close"))),
                        None)
        desk.Atspi.Action.do_action(desk.wait_for(button, f"the button that closes {title!r}"), 0)

    def press(self, title, name):
        """Presses the button of that name in the window of that title
        through its AT-SPI action."""
        button = desk.wait_for(lambda: desk.find(self.control(None, title), "push button", name),
                               f"the button {name!r} in {title!r}")
        desk.Atspi.Action.do_action(button, 0)


def type_path(desktop, program, path):
    """Types the path into the dialog's name box (which has the focus) and
    presses Return."""
    box = program.control("text", None)
    desktop.type(path)
    desk.wait_for(lambda: walk(program.control(None, TITLE)) and desk.Atspi.Text.get_text(box, 0, -1) == path,
                  "the name box to read " + path)
    desktop.key("Return")


def answer(desktop, program, places, ending):
    """Reads the dialog, gives it a path and closes it and what follows."""
    program.read_dialog("first-folder-000")
    if ending == "folder":
        type_path(desktop, program, places["second"])
        program.read_dialog("second-folder-000")
        program.press(TITLE, "Cancel")
        desktop.gone(TITLE)
        return
    type_path(desktop, program, places["package"])
    desktop.gone(TITLE)
    message = desk.wait_for(lambda: program.message(), "the program's answer to " + places["package"])
    program.dismiss(message)
    desktop.gone(message)


def norv(desktop, program, places, ending):
    desktop.window("DWKS NORV - HOME")
    program.click("push button", "Settings")
    desktop.window("DWKS NORV - SETTINGS")
    program.click("push button", "Install configuration file")
    desktop.window(TITLE)
    answer(desktop, program, places, ending)
    desktop.window("DWKS NORV - SETTINGS")
    program.click("push button", "Back to Home")
    desktop.window("DWKS NORV - HOME")
    program.click("push button", "Exit")


def norv_config(desktop, program, places, ending):
    desktop.window("NORV Configuration Editor")
    program.click("check box", "Export Configuration")
    program.click("push button", "Open an existing NORV.cfg")
    desktop.window(TITLE)
    answer(desktop, program, places, ending)
    desktop.window("NORV Configuration Editor")
    desktop.key("alt+F4")


# (program, what it does, what is typed into the dialog, the view the file
# dialog remembers: a wide window shows the list the user chose last)
CASES = (
    ("NORV", norv, "package", "Detail"),
    ("NORV", norv, "folder", "Detail"),
    ("NORVconfig", norv_config, "package", "List"),
)


def run_case(desktop, programs, work, places, preload, number, case):
    name, steps, ending, view = case
    data = os.path.join(work, f"data-{number}")
    os.makedirs(data)
    program = Program(desktop, f"{name}-{number}", [os.path.join(programs, name), "--data-dir", data],
                      places["first"], work, preload, view)
    try:
        steps(desktop, program, places, ending)
        try:
            status = program.process.wait(timeout=desk.TIMEOUT)
        except subprocess.TimeoutExpired:
            raise SystemExit(f"{program.name} did not end")
        text = program.output()
        if status != 0 or "Sanitizer" in text or "runtime error:" in text:
            raise SystemExit(f"{program.name} ended with {status} after typing a {ending} path, or a sanitizer spoke")
    except SystemExit:
        program.report()
        raise
    finally:
        if program.process.poll() is None:
            program.process.kill()
            program.process.wait()
    print(f"{name}, {ending} typed: exited 0")


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("programs")
    parser.add_argument("--preload", action="append", default=[])
    arguments = parser.parse_args(argv[1:])
    # The programs run in folders of their own.
    programs = os.path.abspath(arguments.programs)
    preload = [os.path.abspath(library) for library in arguments.preload]
    missing = missing_parts()
    if missing:
        print("cannot use: " + ", ".join(missing))
        absent = [package for package in PACKAGES if not installed(package)]
        if absent:
            print("not installed: " + ", ".join(absent))
            return 77
        return 1
    for library in preload:
        if not os.path.exists(library):
            print("no library " + library)
            return 1
    with tempfile.TemporaryDirectory() as work:
        places = {"first": os.path.join(work, "first"), "second": os.path.join(work, "second")}
        crowded_folder(places["first"], "first", *FIRST)
        crowded_folder(places["second"], "second", *SECOND)
        places["package"] = os.path.join(places["second"], "NORV.cfg")
        with open(places["package"], "w") as f:
            f.write("not a configuration package\n")
        desktop = desk.Desktop(os.path.join(work, "runtime"))
        try:
            for number, case in enumerate(CASES, 1):
                run_case(desktop, programs, work, places, preload, number, case)
        finally:
            desktop.close()
    print("every exit was clean")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

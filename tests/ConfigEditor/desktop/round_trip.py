#!/usr/bin/env python3
"""Both programs as a person uses them, on a virtual X display.

usage: round_trip.py PROGRAM_FOLDER

NORVconfig (on its own data folder) adds a customer, turns the company
branding on with a company name and a logo, drags a text field into the
custom field designer and exports NORV.cfg; python's zipfile tests the
package. NORV (on another data folder, as another device) installs it
through SETTINGS > UPLOAD CFG and then shows each edit: the company's logo,
named after the company, on the home screen (a screenshot shows its colour);
the new customer in the header's list, which NORV saves in the record; the
text field on the pole's CUSTOM FIELDS screen; the logo in the branding box
of a time sheet PDF (pdftoppm draws it). Controls are found by role and
accessible name over AT-SPI, as assistive technology finds them, and clicked
or dragged where AT-SPI says they are. Needs Xvfb, openbox, xdotool,
xprop, dbus-daemon, pdftoppm, ImageMagick's import and AT-SPI (at-spi2-core,
python3-gi, gir1.2-atspi-2.0); exits 77 (skipped) without them.
"""
import contextlib
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import struct
import time
import zipfile
import zlib

CUSTOMER = "Juniper Valley Electric"
COMPANY = "Ridge Line Power"
FIELD = "Crossarm tag"
INSPECTOR = "Pat Lee"
LOGO_COLOUR = (0x2E, 0x6B, 0x3A)
TIMEOUT = 180

Atspi = None


def load_atspi():
    """The AT-SPI client library, or None when it is not installed."""
    global Atspi
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi as module
    except (ImportError, ValueError):
        return None
    Atspi = module
    return Atspi


def wait_for(condition, what, timeout=TIMEOUT):
    """Polls until condition() returns something true and returns that. A
    call that fails on the way (an AT-SPI call to a program too busy to
    answer in time) counts as not yet."""
    end = time.monotonic() + timeout
    failure = None
    while time.monotonic() < end:
        try:
            result = condition()
        except Exception as error:  # noqa: BLE001 - any failed look is tried again
            failure, result = error, None
        if result:
            return result
        time.sleep(0.2)
    raise SystemExit("timed out waiting for " + what + (f" (last failure: {failure})" if failure else ""))


def write_png(path, width, height, colour):
    """A plain RGB PNG of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(colour) * width for _ in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def colour_share(ppm, left, top, right, bottom):
    """The share of the pixels in the box of a binary PPM image that have
    LOGO_COLOUR (give or take what JPEG pages change)."""
    fields = ppm.split(maxsplit=4)
    if fields[0] != b"P6" or fields[3] != b"255":
        raise SystemExit("no 8-bit colour image to look at")
    width, pixels = int(fields[1]), fields[4]
    box = [(x, y) for y in range(top, bottom) for x in range(left, right)]
    close = sum(all(abs(pixels[3 * (y * width + x) + c] - LOGO_COLOUR[c]) <= 24 for c in range(3)) for x, y in box)
    return close / len(box)


def logo_share(pdf):
    """colour_share of the middle of where a time sheet draws the branding
    logo; pdftoppm draws the first page at one pixel a point."""
    ppm = subprocess.run(["pdftoppm", "-f", "1", "-l", "1", "-r", "72", pdf], capture_output=True, check=True).stdout
    return colour_share(ppm, 80, 45, 190, 90)


def read_line(fd):
    with os.fdopen(fd) as f:
        return f.readline().strip()


class Desktop:
    """Xvfb with openbox (unless told to have no window manager), a session
    bus and the accessibility bus."""

    def __init__(self, runtime, screen=(1280, 800), window_manager=True):
        self.processes = []
        # Its own runtime folder: the accessibility bus and the programs keep
        # sockets there, which another desktop on this machine must not share.
        os.makedirs(runtime, mode=0o700)
        os.environ["XDG_RUNTIME_DIR"] = runtime
        read, write = os.pipe()
        self.screen = screen
        size = "{}x{}x24".format(*screen)
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", size, "-nolisten", "tcp"],
                                     pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        display = ":" + read_line(read)
        read, write = os.pipe()
        self.processes.append(subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=" + str(write)],
                                               pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.close(write)
        bus = read_line(read)
        # The AT-SPI client in this process reads the same variables when it
        # first connects.
        os.environ.update(DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=bus)
        os.environ.pop("WAYLAND_DISPLAY", None)
        self.env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                        QT_ACCESSIBILITY="1")
        # The X keyboard library strndup()s names out of reply buffers that
        # have no end mark, which the sanitizer's strict string checks take
        # for an overflow; the programs' own code stays fully checked.
        sanitizer = os.environ.get("ASAN_OPTIONS")
        if sanitizer:
            self.env["ASAN_OPTIONS"] = sanitizer + ":strict_string_checks=0"
        if window_manager:
            self.start("openbox")
            # A window mapped before openbox manages the screen is neither
            # placed nor given the focus by it: programs start once it has
            # taken over. A desktop that never comes up goes again: its
            # display server holds the test's output open.
            try:
                wait_for(self.managed, "openbox to manage the display")
            except BaseException:
                self.close()
                raise

    def managed(self):
        """Whether a window manager has announced itself on the root window
        (the EWMH check window, which openbox sets once it manages it)."""
        check = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True,
                               text=True).stdout
        if "window id #" not in check:
            return False
        window = check.split("#")[-1].strip()
        name = subprocess.run(["xprop", "-id", window, "_NET_WM_NAME"], env=self.env, capture_output=True,
                              text=True).stdout
        return "Openbox" in name

    def start(self, *command, log=None, cwd=None):
        output = open(log, "wb") if log else subprocess.DEVNULL
        process = subprocess.Popen(command, env=self.env, stdout=output, stderr=subprocess.STDOUT, cwd=cwd)
        if log:
            output.close()
        self.processes.append(process)
        return process

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=self.env, capture_output=True, text=True)

    def shown(self, title):
        return bool(self.xdotool("search", "--onlyvisible", "--name", "^" + title + "$").stdout.strip())

    def window(self, title):
        """Waits until a window of that title is shown and active."""
        ids = wait_for(lambda: self.xdotool("search", "--onlyvisible", "--name", "^" + title + "$").stdout.split(),
                       "the window " + title)

        def active():
            if self.xdotool("getactivewindow").stdout.strip() in ids:
                return True
            # A window mapped before openbox took over the screen is never
            # given the focus by it.
            self.xdotool("windowactivate", ids[-1])
            return False
        wait_for(active, title + " to be active")

    def screen_share(self, control, what):
        """Waits until the middle of the control on the screen is mostly the
        logo's colour (the image is drawn after it is laid out)."""
        def share():
            box = control.get_extents(Atspi.CoordType.SCREEN)
            shot = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env, capture_output=True).stdout
            inner = (box.x + box.width // 4, box.y + box.height // 4, box.x + 3 * box.width // 4,
                     box.y + 3 * box.height // 4)
            return box.width > 0 and box.height > 0 and colour_share(shot, *inner) >= 0.9
        wait_for(share, what + " to show the company's logo")

    def gone(self, title):
        wait_for(lambda: not self.shown(title), title + " to close")

    def window_id(self, title):
        return self.xdotool("search", "--onlyvisible", "--name", "^" + title + "$").stdout.split()[-1]

    def geometry(self, wid):
        """Where the window's content is on the screen: x, y, width, height
        (xwininfo's absolute place; xdotool adds the frame's offset again)."""
        out = subprocess.run(["xwininfo", "-id", wid], env=self.env, capture_output=True, text=True).stdout
        value = {key: int(number) for key, number in re.findall(r"^\s*([A-Za-z -]+):\s+(-?\d+)\s*$", out, re.M)}
        return (value["Absolute upper-left X"], value["Absolute upper-left Y"], value["Width"], value["Height"])

    def frame(self, wid):
        """The window with the window manager's frame around it."""
        out = subprocess.run(["xprop", "-id", wid, "_NET_FRAME_EXTENTS"], env=self.env, capture_output=True,
                             text=True).stdout
        extents = [int(v) for v in re.findall(r"\d+", out.split("=")[-1])] if "=" in out else []
        left, right, top, bottom = extents if len(extents) == 4 else (0, 0, 0, 0)
        x, y, w, h = self.geometry(wid)
        return x - left, y - top, w + left + right, h + top + bottom

    def shown_part(self, wid):
        """The part of the window's content on the screen."""
        x, y, w, h = self.geometry(wid)
        left, top = max(x, 0), max(y, 0)
        return left, top, min(x + w, self.screen[0]) - left, min(y + h, self.screen[1]) - top

    def centred(self, title, window):
        """Waits until the dialog of that title, frame and all, lies inside the
        window of the other title with its middle on the window's middle (of
        its part on the screen, when the window reaches beyond it)."""
        seen = []

        def placed():
            mx, my, mw, mh = self.shown_part(self.window_id(window))
            x, y, w, h = self.frame(self.window_id(title))
            seen[:] = [f"{title!r} framed {w}x{h} at {x},{y}; {window!r} {mw}x{mh} at {mx},{my}"]
            inside = x >= mx and y >= my and x + w <= mx + mw and y + h <= my + mh
            return inside and abs(2 * x + w - 2 * mx - mw) <= 2 and abs(2 * y + h - 2 * my - mh) <= 2
        try:
            wait_for(placed, f"{title!r} to lie centred inside {window!r}", timeout=20)
        except SystemExit:
            raise SystemExit("not centred inside the window: " + (seen[0] if seen else title))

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


def states(node):
    return node.get_state_set()


def visible(node):
    return states(node).contains(Atspi.StateType.SHOWING)


def children(node):
    try:
        return [node.get_child_at_index(i) for i in range(node.get_child_count())]
    except Exception:  # the object went away while it was read
        return []


def labels(node):
    """The names of the labels that label node (Qt names a choice list by
    its current text and links its caption this way)."""
    names = []
    for relation in node.get_relation_set():
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            names += [relation.get_target(i).get_name() for i in range(relation.get_n_targets())]
    return names


def find(node, role, name):
    """The first showing object under node of that role (any role for None)
    and of that name or caption; with no name, the one that has the keyboard
    focus."""
    try:
        if role in (None, node.get_role_name()) and visible(node) and (
                states(node).contains(Atspi.StateType.FOCUSED) if name is None
                else node.get_name() == name or name in labels(node)):
            return node
    except Exception:
        return None
    for child in children(node):
        found = find(child, role, name)
        if found:
            return found
    return None


def outline(node, depth=0):
    """The objects under node, one a line, for a failure message."""
    try:
        line = "  " * depth + f"[{node.get_role_name()}] {node.get_name()!r}" + ("" if visible(node) else " (hidden)")
    except Exception:
        return []
    return [line] + [text for child in children(node) for text in outline(child, depth + 1)]


def middle(control):
    box = control.get_extents(Atspi.CoordType.SCREEN)
    return box.x + box.width // 2, box.y + box.height // 2


class Program:
    """A running program, seen through AT-SPI."""

    def __init__(self, desktop, name, *command, cwd=None):
        self.desktop = desktop
        self.name = name
        self.log = os.path.join(os.environ["XDG_RUNTIME_DIR"], name + ".log")
        self.process = desktop.start(*command, log=self.log, cwd=cwd)

    def output(self):
        """What the program wrote."""
        with open(self.log, errors="replace") as log:
            return log.read()

    def report(self):
        """Prints the program's state and output, for a failure's cause."""
        state = self.process.poll()
        print("--- " + self.name + (" (exited " + str(state) + ")" if state is not None else " (running)"))
        text = self.output()
        # A sanitizer's report begins with its cause.
        print(text if len(text) < 12000 else text[:8000] + "\n[...]\n" + text[-4000:])

    def application(self):
        desktop = Atspi.get_desktop(0)
        desktop.clear_cache()  # the list of programs, kept up to date only by events
        for application in children(desktop):
            try:
                if application.get_process_id() == self.process.pid:
                    return application
            except Exception:
                continue
        return None

    def control(self, role, name):
        """Waits until a showing control of that role and name is there."""
        def present():
            application = self.application()
            if application is None:
                return None
            application.clear_cache()
            return find(application, role, name)
        try:
            return wait_for(present, f"the {role} {name or 'with the focus'!r} in {self.name}")
        except SystemExit:
            application = self.application()
            if application is not None:
                print("\n".join(outline(application)), file=sys.stderr)
            raise

    def into_view(self, control, name):
        """Turns the mouse wheel over the control's window, as a person
        scrolls, until the control's middle is on the screen inside it and
        inside every panel around it (a scrolled page shows only what lies
        within its viewport; a line under the page covers the rest)."""
        frame = control
        while frame is not None and frame.get_role_name() != "frame":
            frame = frame.get_parent()
        if frame is None:
            return

        def clip():
            """The top and bottom of what the control's panels let show, and
            where to turn the wheel: at the right edge of the outermost panel
            that ends there (the scrolled page's area, its scroll bar at that
            edge), half way down it."""
            box = frame.get_extents(Atspi.CoordType.SCREEN)
            top, bottom = max(box.y, 0), min(box.y + box.height, self.desktop.screen[1])
            panels = []
            panel = control.get_parent()
            # Plain panels only: a menu's items lie in a popup of their own.
            while panel is not None and panel != frame and panel.get_role_name() in ("filler", "panel"):
                area = panel.get_extents(Atspi.CoordType.SCREEN)
                if area.width > 0 and area.height > 0:
                    panels.append(area)
                    top, bottom = max(top, area.y), min(bottom, area.y + area.height)
                panel = panel.get_parent()
            ending = [area for area in panels if area.y + area.height == bottom] or [box]
            wheel = (ending[-1].x + ending[-1].width - 6,
                     (max(ending[-1].y, 0) + min(ending[-1].y + ending[-1].height, self.desktop.screen[1])) // 2)
            return wheel, top + 8, bottom - 8

        def shown():
            wheel, top, bottom = clip()
            _, y = middle(control)
            if top <= y <= bottom:
                return True
            # Over the right edge, where the page's scroll bar is: a wheel
            # over a list box would change its choice instead.
            point = (str(wheel[0]), str(wheel[1]))
            self.desktop.xdotool("mousemove", "--sync", *point, "click", "5" if y > bottom else "4")
            return False
        wait_for(shown, f"the {name!r} to be scrolled into view")

    def click(self, role, name):
        """Clicks the middle of the control, where AT-SPI says it is, once it
        is scrolled into view."""
        control = self.control(role, name)
        self.into_view(control, name)
        x, y = wait_for(lambda: middle(control), f"where the {role} {name!r} is")
        self.desktop.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
        return control

    def check(self, name):
        """Clicks the check box of that name and waits until it is checked."""
        box = self.click("check box", name)
        wait_for(lambda: states(box).contains(Atspi.StateType.CHECKED), f"the check box {name!r} to be checked")

    def drag(self, source, target, dropped):
        """Drags the control named source onto the one named target with the
        mouse, in steps the toolkit sees as a drag, until dropped() holds (a
        drag the toolkit did not take up is tried again)."""
        for _ in range(3):
            (x0, y0), (x1, y1) = (wait_for(lambda: middle(self.control(None, name)), f"where {name} is")
                                  for name in (source, target))
            self.desktop.xdotool("mousemove", "--sync", str(x0), str(y0), "mousedown", "1")
            steps = 12
            for step in range(1, steps + 1):
                self.desktop.xdotool("mousemove", "--sync", str(x0 + (x1 - x0) * step // steps),
                                     str(y0 + (y1 - y0) * step // steps))
                time.sleep(0.05)  # pointer motion for the drag loop, not a wait for a result
            self.desktop.xdotool("mouseup", "1")
            try:
                return wait_for(dropped, f"{source} dropped on {target}", timeout=15)
            except SystemExit:
                continue
        raise SystemExit(f"{self.name} took no drop of {source} on {target}")

    def fill(self, name, text):
        """Clicks into the text box of that name, types and checks it took the text."""
        box = self.click("text", name)
        wait_for(lambda: states(box).contains(Atspi.StateType.FOCUSED), f"the text box {name!r} to take focus")
        self.desktop.type(text)
        wait_for(lambda: Atspi.Text.get_text(box, 0, -1) == text, f"the text box {name!r} to read {text!r}")

    def answer(self, title, path):
        """Types the path into the file dialog's focused name box and presses
        Return until the dialog has taken it (the first Return may only close
        the name completer)."""
        self.desktop.window(title)
        box = self.control("text", None)
        self.desktop.type(path)
        wait_for(lambda: Atspi.Text.get_text(box, 0, -1) == path, f"the name box of {title} to read {path}")
        for _ in range(5):
            self.desktop.key("Return")
            end = time.monotonic() + 5
            while time.monotonic() < end and self.desktop.shown(title):
                time.sleep(0.2)
            if not self.desktop.shown(title):
                return
        raise SystemExit("the dialog " + title + " did not take " + path)


DESKTOP_TOOLS = ("Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "dbus-daemon")


def tools_missing(*extra):
    """Whether a tool of the virtual desktop, one of `extra` or AT-SPI is
    missing (said on standard output)."""
    tools = DESKTOP_TOOLS + extra
    bus_launcher = shutil.which("at-spi-bus-launcher", path="/usr/libexec:/usr/lib/at-spi2-core")
    if all(shutil.which(tool) for tool in tools) and bus_launcher is not None and load_atspi() is not None:
        return False
    print("one of " + ", ".join(tools) + " or AT-SPI (at-spi2-core, python3-gi, gir1.2-atspi-2.0) is missing")
    return True


@contextlib.contextmanager
def running(desktop, name, *command):
    """The program started on the desktop; on a failure its state and output
    are printed, and in the end it and the desktop go."""
    program = None
    try:
        program = Program(desktop, name, *command)
        yield program
    except BaseException:
        if program:
            program.report()
        raise
    finally:
        if program and program.process.poll() is None:
            program.process.kill()
            program.process.wait()
        desktop.close()


def main(argv):
    if tools_missing("pdftoppm", "import"):
        return 77
    with tempfile.TemporaryDirectory() as work:
        return round_trip(argv[1], work)


def round_trip(programs, work):
    office, device, out = (os.path.join(work, name) for name in ("office", "device", "out"))
    for folder in (office, device, out):
        os.makedirs(folder, exist_ok=True)
    package = os.path.join(out, "NORV.cfg")
    logo = os.path.join(work, "ridge-line-logo.png")
    write_png(logo, 96, 48, LOGO_COLOUR)
    desktop = Desktop(os.path.join(work, "runtime"))
    programs_started = []
    try:
        editor = Program(desktop, "NORVconfig", os.path.join(programs, "NORVconfig"), "--data-dir", office)
        programs_started.append(editor)
        desktop.window("NORV Configuration Editor")
        editor.click("check box", "Customers")
        editor.click("push button", "Add")
        desktop.window("Add entry")
        desktop.centred("Add entry", "NORV Configuration Editor")
        for caption, text in (("Customer name", CUSTOMER), ("Address line 1", "12 Mill Road"),
                              ("City", "Ogallala"), ("State", "NE"), ("Postal code", "69153")):
            editor.fill(caption, text)
        editor.click("push button", "Accept")
        desktop.gone("Add entry")

        editor.click("check box", "Company & Branding")
        editor.check("Use custom document branding")
        editor.fill("Company name", COMPANY)
        editor.click("push button", "Choose logo (PNG / JPEG)")
        editor.answer("Select company logo", logo)
        # The form is built again with the logo's preview.
        editor.control(None, "Company logo")

        editor.click("check box", "EXT FIELDS")
        editor.drag("Text", "Position 1, empty", lambda: desktop.shown("Custom field"))
        desktop.window("Custom field")
        desktop.centred("Custom field", "NORV Configuration Editor")
        editor.fill("Field label", FIELD)
        editor.click("push button", "Add")
        desktop.gone("Custom field")
        editor.control("label", FIELD + "\n" + "ext_text_1")

        editor.click("check box", "Export Configuration")
        editor.click("push button", "EXPORT NORV.cfg")
        editor.answer("Choose the folder for NORV.cfg", out)
        wait_for(lambda: os.path.exists(package), "NORV.cfg")

        with zipfile.ZipFile(package) as archive:
            if archive.testzip() is not None:
                raise SystemExit("damaged entry in NORV.cfg")
        tested = subprocess.run([sys.executable, "-m", "zipfile", "-t", package], capture_output=True, text=True)
        if tested.returncode != 0:
            raise SystemExit("python3 -m zipfile -t failed: " + tested.stderr)

        field = Program(desktop, "NORV", os.path.join(programs, "NORV"), "--data-dir", device)
        programs_started.append(field)
        desktop.window("DWKS NORV - HOME")
        # The program's own logo until a package brands it.
        field.control("image", "Fenwold")
        field.click("push button", "Settings")
        desktop.window("DWKS NORV - SETTINGS")
        # The device's inspector, which a record's header needs.
        field.click("push button", "Inspector")
        desktop.window("Inspector")
        desktop.centred("Inspector", "DWKS NORV - SETTINGS")
        field.fill("Inspector", INSPECTOR)
        field.click("push button", "Save and go back")
        desktop.gone("Inspector")
        field.click("push button", "Install configuration file")
        field.answer("Install NORV.cfg", package)
        desktop.window("Install configuration")
        desktop.centred("Install configuration", "DWKS NORV - SETTINGS")
        field.click("push button", "Install")
        desktop.window("Configuration installed")
        field.click("push button", "Dismiss")
        desktop.window("DWKS NORV - HOME")
        home_logo = field.control("image", COMPANY)
        desktop.screen_share(home_logo, "the home screen's logo")

        field.click("push button", "Header information")
        desktop.window("DWKS NORV - HEADER")
        field.fill("Job Number", "WR-0417")
        customers = field.click("combo box", "Customer")
        desktop.type(CUSTOMER[:7])
        desktop.key("Return")
        wait_for(lambda: customers.get_name() == CUSTOMER, "the Customer list to show " + CUSTOMER)
        weather = field.click("combo box", "Weather")
        desktop.type("Overc")
        desktop.key("Return")
        wait_for(lambda: weather.get_name() == "Overcast", "the Weather list to show Overcast")

        database = os.path.join(device, "inspections.sqlite3")

        def saved():
            try:
                with sqlite3.connect("file:" + database + "?mode=ro", uri=True) as db:
                    return [row[0] for row in db.execute("SELECT customer FROM inspections")] == [CUSTOMER]
            except sqlite3.Error:
                return False
        wait_for(saved, "NORV to save the chosen customer")

        field.click("push button", "Continue to Pole Info")
        field.click("push button", "CUSTOM FIELDS")
        field.control("text", FIELD)

        # The documents' branding: a time sheet drawn with the company's logo.
        field.click("push button", "Back to Pole Info")
        field.click("push button", "Back to Home")
        field.click("push button", "File")
        field.click("push button", "Time Sheet")
        field.click("push button", "GENERATE")
        timesheet = os.path.join(out, "Timesheet.pdf")
        field.answer("Save timesheet", timesheet)
        desktop.window("Timesheet saved")
        share = logo_share(timesheet)
        print(f"the time sheet's branding box: {share:.0%} the logo's colour")
        if share < 0.9:
            raise SystemExit(f"the time sheet's branding box is {share:.0%} the company logo's colour")
    except BaseException:
        # What the programs said, for the failure's cause.
        for program in programs_started:
            program.report()
        raise
    finally:
        desktop.close()
    print("round trip passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""The handheld screens as a keyboard and a screen reader meet them.

usage: keyboard_reader.py PROGRAM_FOLDER

NORV runs on a 390 x 844 virtual display with openbox and the accessibility
bus. On each screen and dialog reached (HOME, the PDF export's dialog,
SETTINGS, the Inspector dialog, HEADER, the pole screen, NOTES, GPS) the
AT-SPI tree is read: no focusable object may lack a name (hidden ones
included: a dialog keeps no unnamed buttons it never shows), each required
field that is still empty says "required" in its description (Qt 6.4 has no
required state), and each check box and radio button reports its whole row,
48 px high or more, as its place. Then the screen is walked with Tab only
and with Shift+Tab only: both reach every showing, enabled control, Tab in
reading order (the order of the tree) and Shift+Tab in the reverse one, and
every control looks different on the screen while it has the focus (a focus
frame), the control a window opens on included. A SETTINGS tile carries the state its note shows as its description,
and so do the HOME tiles whose images carry a red mark: HEADER while the
record's header misses entries, SETTINGS while no inspector is set. The pole
screen's method menu, opened with Enter, lists its items under the
application with the current one checked; Tab leaves COMMENTS forwards;
Enter presses the focused button (SETTINGS from HOME, Save in the Inspector
dialog). The decay calculator, opened with Enter from Eff Circ, is read and
walked at each step (summary, kinds, the shell rot editor); its chosen
coverage and side say they are checked, and Escape closes it. The catalog
help of Species and Orig Treat and ABBREVIATIONS on NOTES, opened with
Enter, are read and walked: a row for each catalog entry, Return and Space
pick a row (the choice list shows its code, COMMENTS gains the code), and
Escape closes them. Exits 77
(skipped) without Xvfb, openbox, xdotool, xprop, dbus-daemon, ImageMagick's
import or AT-SPI.
"""
import contextlib
import os
import re
import subprocess
import sys
import tempfile
from xml.etree import ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ConfigEditor", "desktop"))
import round_trip as desk  # noqa: E402  (the virtual desktop and the AT-SPI helpers)

SIZE = (390, 844)
# Roles whose objects belong to a list or a menu, named by their text when
# there is one (a choice list's empty first row has none).
# The roles of a push button, pressed or checkable.
BUTTON_ROLES = ("push button", "toggle button", "check box")
ITEM_ROLES = ("list item", "menu item", "check menu item", "radio menu item", "list", "popup menu", "menu")
failures = []


def fail(text):
    print("FAIL: " + text)
    failures.append(text)


def has(node, state):
    return node.get_state_set().contains(state)


def objects(node, inside_item=False):
    """Every object under node, depth first (the tree's reading order), with
    whether it lies inside a list or a menu."""
    try:
        role = node.get_role_name()
    except Exception:  # noqa: BLE001 - gone while read
        return
    yield node, inside_item
    inside = inside_item or role in ITEM_ROLES or role == "combo box"
    for child in desk.children(node):
        yield from objects(child, inside)


def key_of(node):
    """Role, name and the object's path on the bus (its identity: a page
    that scrolls moves its controls)."""
    return node.get_role_name(), node.get_name(), node.path


def box_of(node):
    box = node.get_extents(desk.Atspi.CoordType.SCREEN)
    return box.x, box.y, box.width, box.height


def window_of(program, title):
    """The application's frame or dialog of that title."""
    application = program.application()
    application.clear_cache()
    for child in desk.children(application):
        if child.get_name() == title and has(child, desk.Atspi.StateType.SHOWING):
            return child
    raise SystemExit("no window " + title + " in the tree:\n" + "\n".join(desk.outline(application)))


def stops(window):
    """The controls Tab should reach: showing, enabled, focusable, outside
    lists and menus (a read-out label that takes a click's focus is none)."""
    S = desk.Atspi.StateType
    return [node for node, inside in objects(window) if not inside and node.get_role_name() != "label"
            and has(node, S.SHOWING)
            and has(node, S.FOCUSABLE) and has(node, S.SENSITIVE)]


def read_tree(program, title, required=()):
    """Checks the names and required states of the window's tree."""
    window = window_of(program, title)
    S = desk.Atspi.StateType
    for node, inside in objects(window):
        try:
            role, name = node.get_role_name(), node.get_name()
            if has(node, S.FOCUSABLE) and not inside and not name.strip():
                shown = "showing" if has(node, S.SHOWING) else "hidden"
                fail(f"{title}: a focusable {role} ({shown}) has no name")
            if name in required and has(node, S.FOCUSABLE) and "required" not in node.get_description().lower():
                fail(f"{title}: the required {role} {name!r} does not say so (description {node.get_description()!r})")
            # A check box or radio button is its row a finger high, which a
            # tap anywhere toggles, not only its box and text.
            if role in ("check box", "radio button") and has(node, S.SHOWING) and box_of(node)[3] < 48:
                fail(f"{title}: the {role} {name!r} reports {box_of(node)[2:]} of its row")
        except Exception:  # noqa: BLE001 - gone while read
            continue
    return window


def shot(desktop):
    data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=desktop.env,
                          capture_output=True).stdout
    fields = data.split(maxsplit=4)
    return int(fields[1]), fields[4]


def crop(image, box):
    width, pixels = image
    x, y, w, h = box
    return b"".join(pixels[3 * ((y + row) * width + x):3 * ((y + row) * width + x + w)] for row in range(h))


def focused(program, title=None):
    """The control with the focus, in the window of that title if given (a
    closed choice list's row may keep a stale focused state, and a list's
    current row stays focused after the list has lost the focus: a focused
    list comes before its rows; a button box that hands its focus on to a
    button is focused with it, and the button is the one)."""
    application = program.application()
    application.clear_cache()
    S = desk.Atspi.StateType
    found = None
    for node, _ in objects(window_of(program, title) if title else application):
        try:
            if node.get_role_name() != "list item" and has(node, S.FOCUSED) and has(node, S.SHOWING):
                if found is None:
                    found = node
                elif ancestor(found, node) and found.get_role_name() in ("panel", "filler"):
                    # A focus proxy's owner is focused too: the control is inside it.
                    found = node
                else:
                    break
        except Exception:  # noqa: BLE001 - gone while read
            continue
    return found


def ancestor(node, other):
    """Whether node holds other somewhere below it."""
    parent = other.get_parent()
    while parent is not None:
        if parent.path == node.path:
            return True
        parent = parent.get_parent()
    return False


def drawn(desktop, control):
    """A screenshot once the control looks the same in two in a row (the
    frame is painted after the focus moves)."""
    box = box_of(control)
    seen = [shot(desktop)]

    def settled():
        seen.append(shot(desktop))
        return crop(seen[-1], box) == crop(seen[-2], box)
    desk.wait_for(settled, f"the {control.get_role_name()} {control.get_name()!r} to be drawn", timeout=20)
    return seen[-1]


def walk(desktop, program, title, key, expected):
    """Presses key until the focus comes back where it started; returns the
    controls met in order and a screenshot of each while it was focused."""
    met, shots = [], []
    start = None
    for _ in range(len(expected) + 6):
        before = key_of(met[-1]) if met else None
        desktop.key(key)
        control = desk.wait_for(lambda: (lambda f: f if f is not None and key_of(f) != before else None)(
            focused(program, title)),
                                f"{key} to move the focus on {title}", timeout=20)
        met_key = key_of(control)
        box = box_of(control)
        image = drawn(desktop, control)
        if start is None:
            start = met_key
        elif met_key == start:
            break
        met.append(control)
        shots.append((met_key, box, image))
    return met, shots


def walk_screen(desktop, program, title, required=(), frames=None):
    """Reads the tree, then walks the window with Tab and Shift+Tab;
    frames(box, focused, unfocused), given, judges each focus frame from
    the screenshots of the control with and without the focus."""
    window = read_tree(program, title, required)
    expected = [key_of(node) for node in stops(window)]
    if len(expected) < 2:
        # Tab has nowhere else to go: the one control holds the focus.
        here = desk.wait_for(lambda: focused(program, title), f"the focus on {title}", timeout=20)
        if expected and key_of(here) != expected[0]:
            fail(f"{title}: the focus is on {key_of(here)[:2]}, not its one control {expected[0][:2]}")
        print(f"{title}: one stop")
        return [here]
    # The control the window opens on, before any Tab (read once the tree
    # is: a screen that gives none the focus has none to judge).
    here = focused(program, title)
    opened = (key_of(here), box_of(here), drawn(desktop, here)) if here is not None else None
    if here is None:
        fail(f"{title}: opens with nothing focused")
    forward, images = walk(desktop, program, title, "Tab", expected)
    order = [key_of(node) for node in forward]
    for node in forward:
        if not node.get_name().strip():
            fail(f"{title}: Tab stops on a nameless {node.get_role_name()}")
    missing = [k[:2] for k in expected if k not in order]
    if missing:
        fail(f"{title}: Tab never reaches {missing}")
    # Reading order: the tab order, turned to start where the tree starts.
    if expected and expected[0] in order:
        turned = order[order.index(expected[0]):] + order[:order.index(expected[0])]
        known = [k for k in turned if k in expected]
        if known != [k for k in expected if k in known]:
            fail(f"{title}: Tab goes {[k[:2] for k in known]}, the screen reads {[k[:2] for k in expected]}")
    backward, _ = walk(desktop, program, title, "shift+Tab", expected)
    back = [key_of(node) for node in backward]
    if sorted(back) != sorted(order):
        fail(f"{title}: Shift+Tab reaches {[k[:2] for k in back]}, Tab {[k[:2] for k in order]}")
    # A focus frame: each control looks different focused and not, the
    # one the window opens on too (the focus had not moved by a key yet).
    unfocused = next((image for control, box, image in images if opened and control != opened[0]), None)
    if unfocused and opened[1][2] > 0 and crop(opened[2], opened[1]) == crop(unfocused, opened[1]):
        fail(f"{title}: the {opened[0][0]} {opened[0][1]!r} it opens on shows no focus")
    for index, (control, box, image) in enumerate(images):
        other = images[index - 1][2] if index else images[-1][2]
        shows = frames(box, image, other) if frames else crop(image, box) != crop(other, box)
        if len(images) > 1 and box[2] > 0 and not shows:
            fail(f"{title}: the focused {control[0]} {control[1]!r} shows no focus")
    print(f"{title}: {len(order)} stops walked")
    return forward


def press_with_enter(desktop, program, title, name, pressed, key="Return"):
    """Moves the focus with Tab to the button of that name and presses key
    (Return unless told) until pressed() holds; a key that presses nothing
    is a fault, and the other of Return and Space presses the button
    instead."""
    other = "Return" if key == "space" else "space"
    for _ in range(60):
        control = focused(program)
        if control is not None and control.get_name() == name:
            desktop.key(key)
            try:
                desk.wait_for(pressed, f"{key} to press {name!r}", timeout=15)
            except SystemExit:
                fail(f"{title}: {key} on the focused {name!r} presses nothing")
                desktop.key(other)
                desk.wait_for(pressed, f"{other} to press {name!r}", timeout=20)
            return
        desktop.key("Tab")
        desk.wait_for(lambda: focused(program) is not None, "the focus", timeout=10)
    raise SystemExit(f"{title}: Tab never reached {name!r}")


def choose(desktop, program, caption, value):
    """Picks the value in the choice list of that caption by typing it."""
    box = program.click("combo box", caption)
    desktop.type(value)
    desktop.key("Return")
    desk.wait_for(lambda: box.get_name() == value, f"the {caption} list to show {value}")


def keypad(desktop, program, button, digits):
    """Opens the numeric keypad of the field button and types the digits on it."""
    program.click("push button", button)
    for digit in digits:
        program.click("push button", digit)
    program.click("push button", "Accept")
    desk.wait_for(lambda: program.control("push button", "Continue to Notes"), "the keypad to close")


def method_menu(desktop, program):
    """Opens the method menu with Enter and reads its items under the application."""
    S = desk.Atspi.StateType

    def items():
        application = program.application()
        application.clear_cache()
        found = [node for node, _ in objects(application)
                 if node.get_role_name() in ("menu item", "check menu item", "radio menu item")
                 and has(node, S.SHOWING)]
        return found if any(node.get_name() == "Visual" for node in found) else None
    try:
        press_with_enter(desktop, program, "pole", "Inspection method", items)
        found = desk.wait_for(items, "the method menu's items in the tree", timeout=20)
        names = [node.get_name() for node in found]
        for method in ("Visual", "Sound & Bore", "Partial Excavate", "Excavate"):
            if method not in names:
                fail(f"the method menu has no item {method!r} ({names})")
        desktop.key("Down")
        desktop.key("Return")
        desk.wait_for(lambda: "Visual" in window_of(program, "DWKS NORV - POLE INFO").get_name() or
                      any(node.get_name() == "Inspection method" and "Visual" in node.get_description()
                          for node, _ in objects(window_of(program, "DWKS NORV - POLE INFO"))),
                      "the method Visual to be chosen", timeout=20)
        press_with_enter(desktop, program, "pole", "Inspection method", items)
        checked = desk.wait_for(lambda: [node.get_name() for node in (items() or []) if has(node, S.CHECKED)],
                                "a checked method", timeout=10)
        if checked != ["Visual"]:
            fail(f"the method menu checks {checked}, not the chosen Visual")
    except SystemExit as error:
        fail(f"the method menu's items are not in the tree ({error})")
    desktop.key("Escape")


def catalog(programs, name):
    """The "code name" of each entry of a shipped catalog file, as the dialogs
    that list it name their rows."""
    root = ElementTree.parse(os.path.join(programs, name)).getroot()
    return [f"{entry.get('code')} {entry.get('name')}" for entry in root]


def texts(node):
    return desk.Atspi.Text.get_text(node, 0, -1)


def choice_list(program, title, caption):
    """The window's choice list of that caption: Qt names one by its current
    text once it has one, and the caption then describes it."""
    return next((node for node, _ in objects(window_of(program, title)) if node.get_role_name() == "combo box"
                 and caption in (node.get_name(), node.get_description().split(",")[0])), None)


def brand_help(desktop, program, programs):
    """The catalog help of Species and Orig Treat, opened with Enter from the
    caption's help button: read and walked, a row for every catalog entry,
    each named by its code and name; Return on a row picks it (Species),
    Space too (Orig Treat), and the list then shows its code; Escape closes
    the help with nothing picked."""
    cases = (("Species", "SpeciesBrands.xml", "DF Douglas Fir", "DF", "Return"),
             ("Orig Treat", "TreatBrands.xml", "P Pentachlorophenol", "P", "space"))
    for caption, shipped, row, code, key in cases:
        press_with_enter(desktop, program, "pole", caption + " additional information",
                         lambda: desktop.shown(caption))
        desktop.window(caption)
        window = read_tree(program, caption)
        rows = [node.get_name() for node, _ in objects(window) if node.get_role_name() == "push button"]
        missing = [entry for entry in catalog(programs, shipped) if entry not in rows]
        if missing:
            fail(f"{caption}: the catalog help has no row for {missing} (rows {rows})")
        walk_screen(desktop, program, caption)
        press_with_enter(desktop, program, caption, row,
                         lambda: not desktop.shown(caption) and
                         choice_list(program, "DWKS NORV - POLE INFO", caption).get_name() == code, key=key)
        desktop.window("DWKS NORV - POLE INFO")
    press_with_enter(desktop, program, "pole", "Species additional information", lambda: desktop.shown("Species"))
    desktop.window("Species")
    desktop.key("Escape")
    try:
        desk.wait_for(lambda: not desktop.shown("Species"), "Escape to close Species", timeout=20)
    except SystemExit:
        fail("Species: Escape does not close the catalog help")
        raise
    if choice_list(program, "DWKS NORV - POLE INFO", "Species").get_name() != "DF":
        fail("Species: Escape in the catalog help changed the species")


def abbreviations(desktop, program):
    """ABBREVIATIONS, opened with Enter from CODES on NOTES: read and walked;
    Return on an entry adds its code to COMMENTS, Space on another adds
    that one, the dialog stays open for more, and Escape closes it."""
    title = "ABBREVIATIONS"
    comments = program.control("text", "COMMENTS")
    press_with_enter(desktop, program, "NOTES", "Comment abbreviations", lambda: desktop.shown(title))
    desktop.window(title)
    walk_screen(desktop, program, title)
    for entry, code, key in (("WP Woodpecker holes", "WP", "Return"), ("SR Shell rot at groundline", "SR", "space")):
        press_with_enter(desktop, program, title, entry,
                         lambda: re.search(rf"\b{code}\b", texts(comments)) is not None, key=key)
    if not desktop.shown(title):
        fail(f"{title}: a pick closed the dialog")
    else:
        desktop.key("Escape")
        try:
            desk.wait_for(lambda: not desktop.shown(title), f"Escape to close {title}", timeout=20)
        except SystemExit:
            fail(f"{title}: Escape does not close it")
            raise
    desktop.window("DWKS NORV - NOTES")


def marks(program, header, settings):
    """The HOME tiles whose images carry a red mark while the record's header
    or the inspector is missing say so in their descriptions: the header's
    holds the text `header`, the settings' the text `settings`; with None,
    the tile shows no mark and its description requires nothing."""
    for name, expected in (("Header information", header), ("Settings", settings)):
        said = program.control("push button", name).get_description()
        if not (expected in said if expected else "required" not in said.lower()):
            fail(f"HOME: the tile {name!r} describes itself as {said!r}; its image's mark says {expected or 'nothing'!r}")


def checked_one(program, title, names, chosen):
    """Of the buttons of those names, only the chosen one says it is checked:
    the choice is a state, not only the colour of a button."""
    S = desk.Atspi.StateType
    window = window_of(program, title)
    found = {node.get_name(): node for node, _ in objects(window)
             if node.get_role_name() in BUTTON_ROLES and node.get_name() in names}
    marked = sorted(name for name, node in found.items() if has(node, S.CHECKED))
    if marked != [chosen]:
        fail(f"{title}: of {list(names)} {marked} say they are checked, not only {chosen!r}")


def rebuilt(program, title, name):
    """Whether the window's button of that name has been made anew since
    this was called (the calculator draws each step afresh on a press)."""
    before = button(program, title, name).path
    return lambda: (lambda now: now is not None and now.path != before)(button(program, title, name))


def button(program, title, name):
    """The window's showing button of that name, checkable or not."""
    return next((node for node, _ in objects(window_of(program, title)) if node.get_role_name() in BUTTON_ROLES
                 and node.get_name() == name and has(node, desk.Atspi.StateType.SHOWING)), None)


def decay_calculator(desktop, program):
    """The calculator from Eff Circ: each step read and walked, its buttons
    pressed with Enter, the chosen coverage and side told as checked states,
    Escape closing it."""
    title = "Circumference Calculator"
    press_with_enter(desktop, program, "pole", "Eff Circ calculator", lambda: desktop.shown(title))
    desktop.window(title)
    walk_screen(desktop, program, title)
    press_with_enter(desktop, program, title, "Add Area",
                     lambda: desk.find(window_of(program, title), "push button", "SHELL ROT"))
    walk_screen(desktop, program, title)
    press_with_enter(desktop, program, title, "SHELL ROT",
                     lambda: button(program, title, "Full"))
    walk_screen(desktop, program, title)
    checked_one(program, title, ("Full", "Half", "Quarter"), "Full")
    press_with_enter(desktop, program, title, "Half",
                     lambda: button(program, title, "N"))
    checked_one(program, title, ("Full", "Half", "Quarter"), "Half")
    press_with_enter(desktop, program, title, "S", rebuilt(program, title, "S"))
    checked_one(program, title, ("N", "S", "E", "W"), "S")
    walk_screen(desktop, program, title)
    desktop.key("Escape")
    desktop.gone(title)


def handheld(programs, work):
    desktop = desk.Desktop(os.path.join(work, "runtime"), screen=SIZE)
    with desk.running(desktop, "NORV", os.path.join(programs, "NORV"), "--data-dir", os.path.join(work, "data")) as program:
        desktop.window("DWKS NORV - HOME")
        program.control("push button", "Exit")
        walk_screen(desktop, program, "DWKS NORV - HOME")
        marks(program, "Job Number is required", "INSPECTOR REQUIRED")
        # The PDF export's radio buttons and check box, read in its dialog.
        program.click("push button", "File")
        desktop.window("DWKS NORV - FILE")
        program.click("push button", "PDF reports")
        desktop.window("Export PDF Records")
        read_tree(program, "Export PDF Records")
        desktop.key("Escape")
        desktop.gone("Export PDF Records")
        program.click("push button", "Back to Home")
        desktop.window("DWKS NORV - HOME")
        press_with_enter(desktop, program, "HOME", "Settings", lambda: desktop.shown("DWKS NORV - SETTINGS"))
        desktop.window("DWKS NORV - SETTINGS")
        walk_screen(desktop, program, "DWKS NORV - SETTINGS")
        # A tile's state is its own description, not only the note beside it.
        inspector = program.control("push button", "Inspector")
        if inspector.get_description() != "INSPECTOR REQUIRED":
            fail(f"SETTINGS: the Inspector tile describes itself as {inspector.get_description()!r}")
        press_with_enter(desktop, program, "SETTINGS", "Inspector", lambda: desktop.shown("Inspector"))
        desktop.window("Inspector")
        desktop.type("Pat Lee")
        walk_screen(desktop, program, "Inspector")
        press_with_enter(desktop, program, "Inspector", "Save and go back", lambda: not desktop.shown("Inspector"))
        program.click("push button", "Back to Home")
        desktop.window("DWKS NORV - HOME")
        program.click("push button", "Header information")
        desktop.window("DWKS NORV - HEADER")
        walk_screen(desktop, program, "DWKS NORV - HEADER", required=("Job Number",))
        program.fill("Job Number", "WR-0417")
        program.fill("Map number", "Feeder 12")
        choose(desktop, program, "Weather", "Overcast")
        # A whole header and an inspector: neither tile is marked any more.
        program.click("push button", "Back to Home")
        desktop.window("DWKS NORV - HOME")
        marks(program, None, None)
        program.click("push button", "Header information")
        desktop.window("DWKS NORV - HEADER")
        program.click("push button", "Continue to Pole Info")
        desktop.window("DWKS NORV - POLE INFO")
        walk_screen(desktop, program, "DWKS NORV - POLE INFO", required=("Inspection method",))
        method_menu(desktop, program)
        # A sound pole record, for the NOTES screen.
        program.fill("Pole #", "P-100")
        keypad(desktop, program, "Date Set Date", "75")
        for caption, value in (("Species", "SP"), ("Orig Treat", "CCA"), ("Class", "4"), ("Height", "40")):
            choose(desktop, program, caption, value)
        brand_help(desktop, program, programs)
        keypad(desktop, program, "Circumference ", "41")
        decay_calculator(desktop, program)
        program.click("push button", "Continue to Notes")
        try:
            desk.wait_for(lambda: desktop.shown("DWKS NORV - NOTES"), "the NOTES screen", timeout=15)
        except SystemExit:
            # The record's check asks first: its dialog is read and walked too.
            dialog = desk.wait_for(lambda: next((child.get_name() for child in desk.children(program.application())
                                                 if child.get_role_name() == "dialog"), None), "the check's dialog")
            walk_screen(desktop, program, dialog)
            desktop.key("Return")
        desktop.window("DWKS NORV - NOTES")
        walk_screen(desktop, program, "DWKS NORV - NOTES")
        comments = program.click("text", "COMMENTS")
        desk.wait_for(lambda: has(comments, desk.Atspi.StateType.FOCUSED), "COMMENTS to take the focus")
        desktop.key("Tab")
        desk.wait_for(lambda: (lambda f: f is not None and f.get_name() != "COMMENTS")(focused(program, "DWKS NORV - NOTES")),
                      "Tab to leave COMMENTS forwards", timeout=20)
        if "\t" in desk.Atspi.Text.get_text(comments, 0, -1):
            fail("Tab typed a tab character into COMMENTS")
        abbreviations(desktop, program)
        program.click("push button", "Acquire GPS")
        desktop.window("DWKS NORV - GPS")
        walk_screen(desktop, program, "DWKS NORV - GPS")


def verdict(passed):
    """The exit status: 1 after the faults met, else 0 with what passed."""
    if failures:
        print(f"{len(failures)} faults")
        return 1
    print(passed)
    return 0


def settings_folder(programs, folder, changes):
    """A data folder whose settings are the shipped ones with each (shipped,
    wanted) text of changes replaced."""
    os.makedirs(folder)
    with open(os.path.join(programs, "settings.xml"), encoding="utf-8") as shipped:
        text = shipped.read()
    for shipped_text, wanted in changes:
        if shipped_text not in text:
            raise SystemExit(f"the shipped settings have no {shipped_text}")
        text = text.replace(shipped_text, wanted)
    with open(os.path.join(folder, "settings.xml"), "w", encoding="utf-8") as settings:
        settings.write(text)


@contextlib.contextmanager
def norv(programs, work, screen=SIZE, changes=None):
    """NORV on a desktop of its own, on a data folder in work whose settings
    are the shipped ones with changes (see settings_folder), or none."""
    data = os.path.join(work, "data")
    if changes is not None:
        settings_folder(programs, data, changes)
    desktop = desk.Desktop(os.path.join(work, "runtime"), screen=screen)
    with desk.running(desktop, "NORV", os.path.join(programs, "NORV"), "--data-dir", data) as program:
        yield desktop, program


def main(argv):
    if desk.tools_missing("import"):
        return 77
    with tempfile.TemporaryDirectory() as work:
        handheld(argv[1], work)
    return verdict("every screen walked")


if __name__ == "__main__":
    sys.exit(main(sys.argv))

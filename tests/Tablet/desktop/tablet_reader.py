#!/usr/bin/env python3
"""The tablet layout's field dialogs and ribbon menus as a keyboard and a
screen reader meet them.

usage: tablet_reader.py PROGRAM_FOLDER

NORV runs in the tablet layout on a 1280 x 800 virtual display with openbox
and the accessibility bus, grounding and clearances switched on. A new
record is opened on the form: every cell is named by its field key and
described by its caption. The cells that open dialogs (Disposition,
Resistance testing, Clearance, the location, the images, and the help of
species, treatment and comments) are tapped; each dialog's tree is read
(every focusable object named), it is walked with Tab and Shift+Tab in
reading order with a focus frame, and it closes with Escape. Disposition
says which disposition is the record's as a checked state; Return in
Clearance's text box presses Accept, and the cell shows the value; Return
in a text box of the location presses COMMIT. Species and Orig Treat list
every catalog entry, Return and Space pick one and the record's row shows
its code; no list's rows are cut at the sides. The class cell's choice
list and each ribbon menu, opened from the keyboard (Alt, the arrow keys),
list their items in the tree, and Return on one runs it. Exits 77
(skipped) without Xvfb, openbox, xdotool, xprop, dbus-daemon,
ImageMagick's import or AT-SPI.
"""
import os
import re
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "ConfigEditor", "desktop"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "App", "desktop"))
sys.path.insert(0, HERE)
import round_trip as desk  # noqa: E402  (the virtual desktop and the AT-SPI helpers)
import keyboard_reader as reader  # noqa: E402  (reading and walking a window)
import draft_restart as tablet  # noqa: E402  (the tablet window and its new record)
from keyboard_reader import fail, has, objects, window_of  # noqa: E402

SIZE = (1280, 800)
FORM = "DWKS NORV - TABLET"
MENU_ROLES = ("menu item", "check menu item", "radio menu item")
# The cells tapped and the dialogs they open.
DIALOG_CELLS = (("disposition", "Disposition"), ("resistance", "Resistance testing"),
                ("clearance", "Clearance"), ("plss", None), ("images", None),
                ("species additional information", "Species"), ("preservative additional information", "Orig Treat"),
                ("comments additional information", "Comment abbreviations"))
# The reference dialogs' cells, the catalogs they list, the row picked and
# the key that picks it.
REFERENCES = (("species additional information", "Species", "SpeciesBrands.xml", "WC", "Return"),
              ("preservative additional information", "Orig Treat", "TreatBrands.xml", "CUN", "space"))


# The tablet layout, with grounding and clearances.
CHANGES = [("<Mode>Handheld</Mode>", "<Mode>Tablet</Mode>")] + [
    (f"<{switch}>false</{switch}>", f"<{switch}>true</{switch}>") for switch in ("GroundingEnabled", "ClearancesEnabled")]


def cell(program, key):
    """The form's cell or tool of that key for the open record."""
    def present():
        window = window_of(program, FORM)
        return next((node for node, _ in objects(window) if node.get_role_name() == "push button" and
                     (node.get_name() == key or re.fullmatch(re.escape(key) + r" .*record \d+", node.get_name()))
                     and has(node, desk.Atspi.StateType.SHOWING)), None)
    return desk.wait_for(present, f"the cell {key}", timeout=30)


def cells_described(program):
    """Every cell keeps its key as its name and has its caption as its
    description."""
    window = window_of(program, FORM)
    cells = [node for node, _ in objects(window)
             if node.get_role_name() == "push button" and re.fullmatch(r"\S+ .*record \d+", node.get_name())]
    if not cells:
        raise SystemExit("the form has no cells named by key:\n" + "\n".join(desk.outline(window)))
    bare = [node.get_name() for node in cells if not node.get_description().strip()]
    if bare:
        fail(f"tablet form: cells without their caption as description: {bare}")
    pole = cell(program, "pole")
    if pole.get_description() != "Pole #":
        fail(f"tablet form: the pole cell describes itself as {pole.get_description()!r}, not 'Pole #'")


def dialog_of(program):
    S = desk.Atspi.StateType

    def shown():
        application = program.application()
        application.clear_cache()
        return next((child for child in desk.children(application) if child.get_role_name() == "dialog"
                     and has(child, S.SHOWING)), None)
    return desk.wait_for(shown, "a dialog", timeout=20)


def gone(program, title):
    return not any(child.get_name() == title and has(child, desk.Atspi.StateType.SHOWING)
                   for child in desk.children(program.application()))


def open_cell(desktop, program, key, title):
    """Taps the cell; the title of the dialog it opens."""
    control = cell(program, key)
    x, y = desk.middle(control)
    desktop.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
    dialog = dialog_of(program)
    name = dialog.get_name()
    if title is not None and name != title:
        fail(f"the cell {key} opens {name!r}, not {title!r}")
    if not name.strip():
        fail(f"the dialog of the cell {key} has no name")
    desktop.window(re.escape(name))  # xdotool takes a pattern
    return name


def close(desktop, program, title):
    desktop.key("Escape")
    try:
        desk.wait_for(lambda: gone(program, title), f"Escape to close {title}", timeout=20)
    except SystemExit:
        fail(f"{title}: Escape does not close it")
        raise


def field_dialogs(desktop, program):
    for key, title in DIALOG_CELLS:
        name = open_cell(desktop, program, key, title)
        reader.walk_screen(desktop, program, name)
        if title == "Comment abbreviations":
            rows_inside(program, name)
        close(desktop, program, name)
    # The record's disposition is a state of its button, not only its colour.
    name = open_cell(desktop, program, "disposition", "Disposition")
    empty = cell(program, "disposition").get_name()
    reader.press_with_enter(desktop, program, name, "REJECT",
                            lambda: gone(program, name) and cell(program, "disposition").get_name() != empty)
    name = open_cell(desktop, program, "disposition", "Disposition")
    reader.checked_one(program, name, ("REJECT", "DANGER", "CLEAR"), "REJECT")
    close(desktop, program, name)
    # Return in the text box presses Accept.
    name = open_cell(desktop, program, "clearance", "Clearance")
    box = desk.wait_for(lambda: desk.find(window_of(program, name), "text", None), "the focus in the value box",
                        timeout=20)
    desktop.type("12")
    desk.wait_for(lambda: desk.Atspi.Text.get_text(box, 0, -1).endswith("12"), "the value typed", timeout=20)
    desktop.key("Return")
    try:
        desk.wait_for(lambda: gone(program, name), "Return to close Clearance", timeout=15)
    except SystemExit:
        fail("Clearance: Return in the value box does not press Accept")
        close(desktop, program, name)
        return
    # Accepted, not dismissed: the dialog shows the value again.
    name = open_cell(desktop, program, "clearance", "Clearance")
    box = desk.wait_for(lambda: desk.find(window_of(program, name), "text", None), "the focus in the value box",
                        timeout=20)
    if desk.Atspi.Text.get_text(box, 0, -1) != "12":
        fail(f"Clearance: Return in the value box does not press Accept (it reads "
             f"{desk.Atspi.Text.get_text(box, 0, -1)!r})")
    close(desktop, program, name)


def spoken(name):
    return " ".join(name.split())


def rows_inside(program, name):
    """Each row button of the list dialog lies across inside the area that
    scrolls it (its panel's parent), so no row's sides, its focus frame's
    among them, are cut off."""
    for node, _ in objects(window_of(program, name)):
        if node.get_role_name() != "push button" or node.get_parent().get_role_name() == "dialog":
            continue
        x, _, width, _ = reader.box_of(node)
        left, _, room, _ = reader.box_of(node.get_parent().get_parent())
        if x < left or x + width > left + room:
            fail(f"{name}: the row {node.get_name()!r} spans {x}..{x + width}, its list shows {left}..{left + room}")
            return


def references(desktop, program, programs):
    """Species and Orig Treat list a row for every catalog entry, named by
    its code and name; Return on a row picks it, Space too, and the record's
    row then shows the code."""
    for key, title, shipped, code, press in REFERENCES:
        name = open_cell(desktop, program, key, title)
        rows = [spoken(node.get_name()) for node, _ in objects(window_of(program, name))
                if node.get_role_name() == "push button"]
        missing = [entry for entry in reader.catalog(programs, shipped) if entry not in rows]
        if missing:
            fail(f"{name}: no row for {missing} (rows {rows})")
        rows_inside(program, name)
        row = next(node.get_name() for node, _ in objects(window_of(program, name))
                   if node.get_role_name() == "push button" and node.get_name().split()[:1] == [code])
        category = "species" if title == "Species" else "preservative"
        reader.press_with_enter(desktop, program, name, row, lambda: gone(program, name) and any(
            re.fullmatch(rf"{category} {re.escape(code)} record \d+", node.get_name())
            for node, _ in objects(window_of(program, FORM)) if node.get_role_name() == "push button"), key=press)


def location(desktop, program):
    """Return in a text box of the location presses COMMIT: the group typed
    is the record's when the dialog opens again."""
    name = open_cell(desktop, program, "plss", None)
    typed = (("Township", "12N"), ("Range", "3E"), ("Section", "5"))
    for caption, value in typed:
        box = desk.wait_for(lambda: (lambda here: here if here is not None and here.get_name() == caption else None)(
            reader.focused(program, name)), f"the focus in {caption}", timeout=20)
        desktop.type(value)
        desk.wait_for(lambda: reader.texts(box) == value, f"{caption} to read {value}", timeout=20)
        if caption != "Section":
            desktop.key("Tab")
    desktop.key("Return")
    try:
        desk.wait_for(lambda: gone(program, name), f"Return to close {name}", timeout=15)
    except SystemExit:
        fail(f"{name}: Return in a text box does not press COMMIT")
        close(desktop, program, name)
        return
    name = open_cell(desktop, program, "plss", None)
    window = window_of(program, name)
    read = {caption: reader.texts(desk.find(window, "text", caption)) for caption, _ in typed}
    if read != dict(typed):
        fail(f"{name}: Return in a text box does not press COMMIT (it reads {read})")
    close(desktop, program, name)


def menu_items(program):
    application = program.application()
    application.clear_cache()
    found = [node for node, _ in objects(application)
             if node.get_role_name() in MENU_ROLES and has(node, desk.Atspi.StateType.SHOWING)
             and node.get_parent().get_role_name() == "popup menu"]
    return found or None


def choice_entries(program, caption):
    """The showing entries of the open choice list named `caption`, else None."""
    application = program.application()
    application.clear_cache()
    for node, _ in objects(application):
        if node.get_name() == caption and node.get_role_name() not in reader.BUTTON_ROLES and has(
                node, desk.Atspi.StateType.SHOWING):
            found = [entry for entry, _ in objects(node)
                     if entry.get_role_name() in reader.BUTTON_ROLES and has(entry, desk.Atspi.StateType.SHOWING)]
            if found:
                return found
    return None


def choices(desktop, program):
    """The class cell's list of classes has its entries in the tree, each
    named; Down and Return take one and close the list."""
    control = cell(program, "class")
    x, y = desk.middle(control)
    desktop.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
    try:
        items = desk.wait_for(lambda: choice_entries(program, "Class"), "the class choices in the tree", timeout=20)
    except SystemExit:
        fail("the class cell's choices are not in the tree")
        desktop.key("Escape")
        return
    names = [item.get_name() for item in items]
    if any(not name.strip() for name in names):
        fail(f"the class choices include a nameless item: {names}")
    desktop.key("Down")
    desktop.key("Return")
    desk.wait_for(lambda: choice_entries(program, "Class") is None, "the class choice to close", timeout=20)


def ribbon(desktop, program):
    """Each ribbon menu opened from the keyboard lists its items."""
    menus = [node.get_name() for node, _ in objects(window_of(program, FORM))
             if node.get_role_name() == "menu item" and node.get_parent().get_role_name() == "menu bar"]
    if not menus:
        raise SystemExit("the ribbon has no menus")
    desktop.key("alt")
    desktop.key("Down")
    for index, title in enumerate(menus):
        try:
            items = desk.wait_for(lambda: menu_items(program), f"the {title} menu's items in the tree", timeout=15)
        except SystemExit:
            fail(f"the ribbon's {title} menu does not open from the keyboard, or its items are not in the tree")
            desktop.key("Escape")
            return
        names = [item.get_name() for item in items]
        if any(not name.strip() for name in names):
            fail(f"the ribbon's {title} menu has a nameless item: {names}")
        parent = items[0].get_parent().get_name()
        if parent != title:
            fail(f"the ribbon's menu after Alt and {index} Right is {parent!r}, not {title!r}")
        desktop.key("Right")
        desk.wait_for(lambda: (lambda now: now is not None and now[0].get_parent().get_name() != parent)(
            menu_items(program)) or index == len(menus) - 1, "Right to open the next menu", timeout=15)
    desktop.key("Escape")
    desktop.key("Escape")
    desk.wait_for(lambda: menu_items(program) is None, "the ribbon's menus to close", timeout=15)
    # Return runs the chosen item: SETTINGS > OPEN SETTINGS.
    desktop.key("alt")
    desktop.key("Down")
    desk.wait_for(lambda: menu_items(program), "a ribbon menu to open", timeout=15)
    for _ in range(menus.index("SETTINGS")):
        desktop.key("Right")
    desk.wait_for(lambda: (lambda now: now and now[0].get_parent().get_name() == "SETTINGS")(menu_items(program)),
                  "the SETTINGS menu", timeout=15)
    desktop.key("Down")
    desktop.key("Return")
    try:
        # With a record open it asks first.
        desk.wait_for(lambda: desktop.shown("DWKS NORV - SETTINGS") or not gone(program, "Finish editing this record?"),
                      "Return on OPEN SETTINGS", timeout=20)
    except SystemExit:
        fail("the ribbon's OPEN SETTINGS does not run on Return")


def main(argv):
    if desk.tools_missing("import"):
        return 77
    with tempfile.TemporaryDirectory() as work:
        with reader.norv(argv[1], work, SIZE, CHANGES) as (desktop, program):
            tablet.activate(desktop, program)
            program.click("push button", tablet.NEW_RECORD)
            program.control("text", tablet.POLE)
            cells_described(program)
            field_dialogs(desktop, program)
            references(desktop, program, argv[1])
            location(desktop, program)
            choices(desktop, program)
            ribbon(desktop, program)
    return reader.verdict("the tablet dialogs and ribbon walked")


if __name__ == "__main__":
    sys.exit(main(sys.argv))

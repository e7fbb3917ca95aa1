#!/usr/bin/env python3
"""NORVconfig's sync connection test, template export and import, invoice
preview, calculation explanation, PDF page viewer and close questions as a
keyboard and a screen reader meet them.

usage: office_dialog_reader.py PROGRAM_FOLDER

NORVconfig runs on a 1280 x 800 virtual display with openbox and the
accessibility bus, on a data folder of saved inspections (office_invoice.py's
records), beside the sync test peer on 127.0.0.1 (its certificate is not one
the program trusts). Everything is done from the keyboard: Tab to a control,
Return to press it, typing into text boxes. Each dialog and screen met is
read and walked as dialog_reader.py does (names, required states, the first
focus, Tab and Shift+Tab in reading order, a focus frame on each control);
each choice list of a dialog, opened with Alt+Down, lists its items in the
tree.

The Sync Server section tests its connection against the peer: the
"Connection failed" message opens, its Return closes it, the keyboard is on
Test connection again and the peer saw the refused handshake. In the invoice
designer a template of one item is published and exported through the
file dialog ("Design exported" names the file); the test makes the export a
template of thirteen items under the same name, which is imported twice:
"Template name already exists" closes with Escape (nothing imported), then
Rename asks for the name. The preview of the thirteen items has two pages:
its Next page and Previous page buttons, pressed with Return, turn the page
and keep the keyboard on the page buttons; a line's button opens its
calculation explanation, whose text is in the tree and which Escape closes;
View PDF's page viewer turns its pages with Return on Next and Previous,
each of which says when it is unavailable. Closing the window asks
"Leave unsaved changes?" and "Unsaved configuration", each opening on its
safe button (Stay, Cancel): Escape keeps the window open, Discard closes it and the program exits with status 0. Exits
77 (skipped) without Xvfb, openbox, xdotool, xprop, dbus-daemon,
ImageMagick's import, openssl or AT-SPI.
"""
import copy
import os
import re
import sqlite3
import subprocess
import sys
import tempfile
import uuid
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import dialog_reader as dialogs  # noqa: E402  (visits, presses and Tab walks of the editor's dialogs)
from office_invoice import write_records  # noqa: E402  (the saved inspections)

reader = dialogs.reader
desk = dialogs.desk
fail = reader.fail
TITLE = dialogs.TITLE
INVOICES = dialogs.INVOICES
PEER = os.path.join(HERE, "..", "..", "Sync", "peer")
API_KEY = "6b1f0c2d9e8a7b6c5d4e3f2a1b0c9d8e7f6a5b4c3d2e1f0a9b8c7d6e5f4a3b2c"
TEMPLATE = "Keyboard"
RENAMED = "Keyboard pages"
# Twelve lines fill an invoice page.
LINES = 13


def frame_stands_out(box, focused, unfocused):
    """A focus frame one sees, not only a faint tint: along the control's
    edge a quarter of its outer four pixels change strongly with the focus,
    or (where the view scrolled between the two pictures) half its outer
    three pixels stand out strongly from its fill while it has the focus."""
    x, y, w, h = box
    width, now = focused
    before = unfocused[1]

    def pixel(image, px, py):
        at = 3 * (py * width + px)
        return tuple(image[at:at + 3])

    def contrast(one, other):
        return sum(abs(a - b) for a, b in zip(one, other))
    inside = [pixel(now, px, py) for py in range(y + 3, y + h - 3) for px in range(x + 3, x + w - 3)]
    if not inside or reader.crop(focused, box) == reader.crop(unfocused, box):
        return False
    fill = max(set(inside), key=inside.count)
    def band(depth):
        return [(px, py) for py in range(y, y + h) for px in range(x, x + w)
                if min(px - x, py - y, x + w - 1 - px, y + h - 1 - py) < depth]
    changed = sum(contrast(pixel(now, px, py), pixel(before, px, py)) >= 150 for px, py in band(4))
    apart = sum(contrast(pixel(now, px, py), fill) >= 150 for px, py in band(3))
    return changed * 4 >= len(band(4)) or apart * 2 >= len(band(3))


def visit(desktop, program, title, required=(), first=None):
    dialogs.visit(desktop, program, title, required, first, frame_stands_out)


def walk(desktop, program, title):
    reader.walk_screen(desktop, program, title, frames=frame_stands_out)


def showing_dialog(program):
    """The title of the dialog the program shows, if any."""
    application = program.application()
    application.clear_cache()
    return next((child.get_name() for child in desk.children(application) if child.get_role_name() == "dialog"
                 and reader.has(child, desk.Atspi.StateType.SHOWING)), None)


def escape_dialogs(desktop, program):
    """What a failed step left open goes."""
    for _ in range(4):
        title = showing_dialog(program)
        if not title:
            return
        desktop.key("Escape")
        desk.wait_for(lambda: showing_dialog(program) != title, f"Escape to close {title}", timeout=15)


def enabled(node):
    return reader.has(node, desk.Atspi.StateType.SENSITIVE)


def control_in(program, title, role, name):
    return desk.wait_for(lambda: desk.find(reader.window_of(program, title), role, name),
                         f"the {role} {name!r} in {title!r}")


def enter_on(desktop, program, title, name, pressed):
    """Tabs to the control of that name in the window and presses Return;
    a Return that presses nothing is a fault."""
    dialogs.focus_on(desktop, program, title, name)
    desktop.key("Return")
    try:
        return desk.wait_for(pressed, f"Return on {name!r} in {title!r}", timeout=20)
    except SystemExit:
        fail(f"{title}: Return on the focused {name!r} presses nothing")
        raise


def choice_lists(desktop, program, title):
    """Each showing choice list of the window, opened with Alt+Down, shows
    its popup with its items in the tree; Escape closes the popup and leaves
    the window open."""
    S = desk.Atspi.StateType
    lists = [node.path for node, _ in reader.objects(reader.window_of(program, title))
             if node.get_role_name() == "combo box" and reader.has(node, S.SHOWING) and enabled(node)]
    for path in lists:
        box = dialogs.focus_on(desktop, program, title, lambda control, path=path: control.path == path)
        name = box.get_name()

        def popup():
            shown = [child for child in desk.children(box) if reader.has(child, S.SHOWING)]
            return shown[0] if shown else None
        desktop.key("alt+Down")
        try:
            opened = desk.wait_for(popup, f"the choice list {name!r} to open", timeout=15)
            if not [row for row in desk.children(opened) if row.get_name().strip()]:
                fail(f"{title}: the open choice list {name!r} lists no items in the tree")
        except SystemExit:
            fail(f"{title}: the choice list {name!r}, opened with Alt+Down, shows no popup in the tree")
        desktop.key("Escape")
        desk.wait_for(lambda: not popup(), f"the choice list {name!r} to close", timeout=15)
        if not dialogs.shown(desktop, title):
            raise SystemExit(f"{title}: Escape on the open choice list {name!r} closed the dialog")


def file_dialog(desktop, program, title, path):
    """The file dialog read, walked and its lists opened; then the path
    typed into its name box and taken with Return."""
    desktop.window(re.escape(title))
    box = desk.wait_for(lambda: reader.focused(program, title), f"the focus in {title}", timeout=20)
    if box.get_role_name() != "text":
        fail(f"{title}: the focus starts on the {box.get_role_name()} {box.get_name()!r}, not the file name")
    walk(desktop, program, title)
    choice_lists(desktop, program, title)
    dialogs.focus_on(desktop, program, title, lambda control: control.get_role_name() == "text")
    desktop.key("ctrl+a")
    program.answer(title, path)


# --- The sync connection test ----------------------------------------------

def sync_test(desktop, program, peer_folder):
    dialogs.section(program, "Sync Server")
    program.control("text", "HTTPS server endpoint")
    walk(desktop, program, TITLE)
    port = open(os.path.join(peer_folder, "port"), encoding="ascii").read().strip()
    endpoint = f"https://127.0.0.1:{port}/norv/sync"
    typed = dialogs.focus_on(desktop, program, TITLE, "HTTPS server endpoint")
    desktop.type(endpoint)
    desk.wait_for(lambda: desk.Atspi.Text.get_text(typed, 0, -1) == endpoint, "the endpoint to read what was typed")
    # The key's box tells assistive technology nothing of its text.
    dialogs.focus_on(desktop, program, TITLE, "API key")
    desktop.type(API_KEY)
    title = "Connection failed"
    enter_on(desktop, program, TITLE, "Test connection", lambda: dialogs.shown(desktop, title))
    visit(desktop, program, title)
    refused = os.path.join(peer_folder, "connections.log")
    desk.wait_for(lambda: os.path.exists(refused) and "refused" in open(refused, encoding="utf-8").read(),
                  "the peer to see the connection's refused handshake")
    reader.press_with_enter(desktop, program, title, "Dismiss", lambda: not dialogs.shown(desktop, title))
    program.control("label", "Connection failed.")
    # The keyboard is back where it pressed the test.
    try:
        desk.wait_for(lambda: (lambda here: here is not None and here.get_name() == "Test connection")(
            reader.focused(program, TITLE)), "the focus on Test connection", timeout=15)
    except SystemExit:
        here = reader.focused(program, TITLE)
        fail(f"after the connection's message the focus is on {reader.key_of(here)[:2] if here else None}, "
             "not on Test connection")


# --- Template export and import --------------------------------------------

def pages_package(exported, target):
    """The exported package with its one item made LINES items."""
    with open(exported, "rb") as source, open(target, "wb") as copied:
        copied.write(source.read())
    db = sqlite3.connect(target)
    try:
        (text,) = db.execute("SELECT design FROM norv_invoice").fetchone()
        design = ET.fromstring(text)
        item = design.find("Item")
        for number in range(2, LINES + 1):
            twin = copy.deepcopy(item)
            twin.set("id", str(uuid.uuid4()))
            twin.set("description", f"Inspection {number}")
            design.append(twin)
        db.execute("UPDATE norv_invoice SET design=?", (ET.tostring(design, encoding="unicode"),))
        db.commit()
    finally:
        db.close()


def template_rows(program):
    listed = program.control("list", "Invoice templates")
    return [row.get_name() for row in desk.children(listed)]


def choose_template(desktop, program, name):
    """The template list reached with Tab selects the row its focus is on,
    which Open, Export and the others act on."""
    S = desk.Atspi.StateType
    listed = dialogs.focus_on(desktop, program, INVOICES, "Invoice templates")

    def chosen():
        return any(row.get_name().startswith(name + ",") and reader.has(row, S.SELECTED) and reader.has(row, S.FOCUSED)
                   for row in desk.children(listed))
    try:
        desk.wait_for(chosen, f"the focused template {name!r} to be selected", timeout=15)
    except SystemExit:
        said = [(row.get_name(), sorted(state.value_nick for state in row.get_state_set().get_states()
                                        if state in (S.FOCUSED, S.SELECTED))) for row in desk.children(listed)]
        fail(f"the template list, reached with Tab, selects no row under its focus: {said}")
        desktop.key("space")
        desk.wait_for(chosen, f"Space to select the template {name!r}")


def export_template(desktop, program, work):
    dialogs.press(program, "Invoices")
    desktop.window(re.escape(INVOICES))
    enter_on(desktop, program, INVOICES, "New blank", lambda: dialogs.shown(desktop, "Name new template:"))
    dialogs.return_in_box(desktop, program, "Name new template:", "Template name", TEMPLATE)
    enter_on(desktop, program, INVOICES, "Add Item", lambda: dialogs.shown(desktop, "New invoice item"))
    desktop.window("New invoice item")
    dialogs.return_in_box(desktop, program, "New invoice item", "Line item description", "Inspection")
    enter_on(desktop, program, INVOICES, "Publish", lambda: dialogs.shown(desktop, "Publish invoice design"))
    dialogs.return_in_box(desktop, program, "Publish invoice design", "Template name", "")
    program.control("label", "Published")
    enter_on(desktop, program, INVOICES, "BACK", lambda: program.control("list", "Invoice templates"))
    choose_template(desktop, program, TEMPLATE)
    exported = os.path.join(work, "one.norvinvoice")
    enter_on(desktop, program, INVOICES, "Export", lambda: dialogs.shown(desktop, "Export invoice design"))
    file_dialog(desktop, program, "Export invoice design", exported)
    title = "Design exported"
    visit(desktop, program, title)
    control_in(program, title, "label", exported)
    if not os.path.isfile(exported):
        fail(f"{title} names {exported}, which is not there")
    reader.press_with_enter(desktop, program, title, "Dismiss", lambda: not dialogs.shown(desktop, title))
    return exported


def import_template(desktop, program, package):
    clash = "Template name already exists"
    # Escape answers Cancel: nothing is imported.
    enter_on(desktop, program, INVOICES, "Import", lambda: dialogs.shown(desktop, "Import invoice design"))
    file_dialog(desktop, program, "Import invoice design", package)
    visit(desktop, program, clash)
    control_in(program, clash, "label", TEMPLATE)
    dialogs.closes_with(desktop, clash, "Escape")
    rows = desk.wait_for(lambda: template_rows(program), "the template list")
    if len(rows) != 1:
        fail(f"an import cancelled with Escape leaves the templates {rows}")
    enter_on(desktop, program, INVOICES, "Import", lambda: dialogs.shown(desktop, "Import invoice design"))
    file_dialog(desktop, program, "Import invoice design", package)
    desktop.window(re.escape(clash))
    reader.press_with_enter(desktop, program, clash, "Rename", lambda: dialogs.shown(desktop, "Rename imported template:"))
    visit(desktop, program, "Rename imported template:", required=("Template name",))
    dialogs.return_in_box(desktop, program, "Rename imported template:", "Template name", RENAMED)
    # The import opens in the editor under its new name.
    program.control("label", RENAMED)
    items = program.control("list", "Invoice items")
    desk.wait_for(lambda: len(desk.children(items)) == LINES, f"the {LINES} items imported")


# --- The preview, its explanation and its pages ----------------------------

def preview(desktop, program):
    title = "Invoice options"
    enter_on(desktop, program, INVOICES, "Preview", lambda: dialogs.shown(desktop, title))
    desktop.window(title)
    dialogs.focus_on(desktop, program, title, "Invoice Date")
    desktop.key("Up")  # the first step is today
    dialogs.return_in_box(desktop, program, title, "Invoice Number", "INV-7")
    program.control("label", "Invoice preview")
    program.control("label", "Page 1 of 2")
    walk(desktop, program, INVOICES)


def page_buttons(desktop, program):
    """Next page and Previous page pressed with Return turn the page; the
    keyboard stays on the page buttons when the pressed one becomes
    unavailable."""
    for button, page, other in (("Next page", "Page 2 of 2", "Previous page"),
                                ("Previous page", "Page 1 of 2", "Next page")):
        enter_on(desktop, program, INVOICES, button,
                 lambda page=page: desk.find(reader.window_of(program, INVOICES), "label", page))
        pressed = control_in(program, INVOICES, "push button", button)
        desk.wait_for(lambda: not enabled(pressed), f"{button} to be unavailable on the last page it leads to")
        try:
            desk.wait_for(lambda: (lambda here: here is not None and here.get_name() == other)(
                reader.focused(program, INVOICES)), f"the focus on {other}", timeout=15)
        except SystemExit:
            here = reader.focused(program, INVOICES)
            fail(f"{button}, pressed to its last page, leaves the focus on "
                 f"{reader.key_of(here)[:2] if here else None}, not on {other}")


def explanation(desktop, program):
    enter_on(desktop, program, INVOICES, lambda control: control.get_name().startswith("Inspection\n"),
             lambda: showing_dialog(program))
    title = showing_dialog(program)
    visit(desktop, program, title)
    texts = [node.get_name() for node, _ in reader.objects(reader.window_of(program, title))
             if node.get_role_name() == "label" and reader.has(node, desk.Atspi.StateType.SHOWING)]
    if not any("Inspection" in text for text in texts) or len(texts) < 3:
        fail(f"{title}: the explanation's texts in the tree are {texts}")
    attempt_scroll(desktop, program, title)
    dialogs.closes_with(desktop, title, "Escape")


def attempt_scroll(desktop, program, title):
    """The explanation's last text, below the part shown, comes into view
    from the keyboard: Tab to the details, then Page Down."""
    details = control_in(program, title, None, "Calculation details")
    last = [node for node, _ in reader.objects(details) if node.get_role_name() == "label"][-1]

    def in_view():
        x, y, w, h = reader.box_of(details)
        return reader.box_of(last)[1] + reader.box_of(last)[3] <= y + h
    if in_view():
        fail(f"{title}: the explanation is short enough to show whole; nothing to scroll")
        return
    try:
        dialogs.focus_on(desktop, program, title, lambda control: control.path == details.path)
    except SystemExit:
        fail(f"{title}: Tab never reaches the calculation details, whose end is out of view")
        return
    for _ in range(30):
        if in_view():
            return
        desktop.key("Next")
        desk.wait_for(lambda: reader.has(details, desk.Atspi.StateType.FOCUSED), "the details to keep the focus")
    fail(f"{title}: Page Down does not bring the explanation's end into view")


def page_viewer(desktop, program):
    """View PDF's viewer: Next and Previous say when they are unavailable and
    turn the page with Return."""
    first, second = "Invoice - page 1 / 2", "Invoice - page 2 / 2"
    enter_on(desktop, program, INVOICES, "View PDF", lambda: dialogs.shown(desktop, first))
    for title, unavailable, button, then in ((first, "Previous", "Next", second),
                                              (second, "Next", "Previous", first)):
        visit(desktop, program, title)
        if enabled(control_in(program, title, "push button", unavailable)):
            fail(f"{title}: {unavailable} says it is available")
        reader.press_with_enter(desktop, program, title, button, lambda then=then: dialogs.shown(desktop, then))
    desktop.window(re.escape(first))
    dialogs.closes_with(desktop, first, "Escape")


# --- Closing ----------------------------------------------------------------

def close_questions(desktop, program):
    """Closing with unsaved edits of the template and the configuration asks
    twice; Escape on the second keeps the window, Discard closes it."""
    leave, unsaved = "Leave unsaved changes?", "Unsaved configuration"
    enter_on(desktop, program, INVOICES, "Back to design", lambda: program.control("list", "Invoice items"))
    enter_on(desktop, program, INVOICES, "Move down", lambda: program.control("label", "Unsaved"))
    for final in (False, True):
        desktop.window(re.escape(INVOICES))
        desktop.key("alt+F4")
        desktop.window(re.escape(leave))
        visit(desktop, program, leave, first="Stay")
        reader.press_with_enter(desktop, program, leave, "Leave", lambda: dialogs.shown(desktop, unsaved))
        visit(desktop, program, unsaved, first="Cancel")
        if not final:
            dialogs.closes_with(desktop, unsaved, "Escape")
            if not dialogs.shown(desktop, INVOICES):
                fail("Escape on the close question closed the window")
                return
            continue
        reader.press_with_enter(desktop, program, unsaved, "Discard", lambda: program.process.poll() is not None)
        status = program.process.wait(timeout=60)
        if status != 0:
            fail(f"NORVconfig exits with status {status} after Discard")


def run(programs, work):
    office, peer_folder, certificates = (os.path.join(work, name) for name in ("office", "peer", "certificates"))
    for folder in (office, peer_folder):
        os.makedirs(folder)
    write_records(os.path.join(office, "inspections.sqlite3"))
    subprocess.run([os.path.join(PEER, "make-certificates"), certificates], check=True)
    peer = subprocess.Popen([sys.executable, os.path.join(PEER, "sync_peer.py"), peer_folder,
                             os.path.join(certificates, "good.pem"), os.path.join(certificates, "good.key"), API_KEY],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        desk.wait_for(lambda: os.path.exists(os.path.join(peer_folder, "port")), "the sync peer to listen", timeout=30)
        desktop = desk.Desktop(os.path.join(work, "runtime"), screen=(1280, 800))
        with desk.running(desktop, "NORVconfig", os.path.join(programs, "NORVconfig"), "--data-dir", office) as program:
            desktop.window(TITLE)
            print("--- the sync connection test")
            dialogs.attempt("the sync connection test", lambda: sync_test(desktop, program, peer_folder))
            print("--- template export and import")
            exported = export_template(desktop, program, work)
            package = os.path.join(work, "pages.norvinvoice")
            pages_package(exported, package)
            import_template(desktop, program, package)
            print("--- the preview")
            preview(desktop, program)
            for what, step in (("the preview's page buttons", page_buttons), ("the explanation", explanation),
                               ("the page viewer", page_viewer)):
                print("--- " + what)
                dialogs.attempt(what, lambda: step(desktop, program))
                escape_dialogs(desktop, program)
            print("--- closing")
            close_questions(desktop, program)
    finally:
        peer.kill()
        peer.wait()


def main(argv):
    if desk.tools_missing("import", "openssl"):
        return 77
    with tempfile.TemporaryDirectory() as work:
        # The file dialogs open in the program's working folder: an empty one.
        os.makedirs(os.path.join(work, "files"))
        os.chdir(os.path.join(work, "files"))
        run(argv[1], work)
    if reader.failures:
        print(f"{len(reader.failures)} faults")
        return 1
    print("every office dialog read")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

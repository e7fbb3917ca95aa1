#!/usr/bin/env python3
"""NORVconfig's dialogs and its invoice designer as a keyboard and a screen
reader meet them.

usage: dialog_reader.py PROGRAM_FOLDER

NORVconfig runs on a 1280 x 800 virtual display with openbox and the
accessibility bus. Each dialog it opens (a list's Add, Edit and Delete, a
custom field, the confirmations, the invoice designer's dialogs, the price
keypad opened from the item editor) and each designer screen is read and
walked as keyboard_reader.py does: no focusable object without a name, each
required field says so, Tab and Shift+Tab reach every control in reading
order and each control shows its focus. A dialog opens with the focus on its
first control (the price keypad's on Accept, a question before something
that cannot be undone on Cancel); Return in a text box presses
the dialog's primary button and Return on a focused button presses it;
Escape closes a dialog. A control that Tab reaches inside a scrolled dialog
is in view (its focus frame shows); the item editor's expanders say whether
they are open; the template line's quantity button, opened with Return,
lists its menu's items in the tree. Exits 77 (skipped) without Xvfb, openbox, xdotool, xprop, dbus-daemon,
ImageMagick's import or AT-SPI.
"""
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "App", "desktop"))
import keyboard_reader as reader  # noqa: E402  (the tree reads, Tab walks and focus frames)

desk = reader.desk
TITLE = "NORV Configuration Editor"
INVOICES = TITLE + " - Invoices"


def states_of(node):
    return node.get_state_set()


def first_focus(program, title, first=None):
    """The dialog's focus once it opens is on its first control, or on the
    control named `first`."""
    window = reader.window_of(program, title)
    expected = reader.stops(window)
    here = desk.wait_for(lambda: reader.focused(program, title), f"the focus on {title}", timeout=20)
    if first is not None:
        if here.get_name() != first:
            reader.fail(f"{title}: opens with the focus on {reader.key_of(here)[:2]}, not on {first!r}")
    elif expected and reader.key_of(here) != reader.key_of(expected[0]):
        reader.fail(f"{title}: opens with the focus on {reader.key_of(here)[:2]}, "
                    f"not its first control {reader.key_of(expected[0])[:2]}")


def shown(desktop, title):
    return desktop.shown(re.escape(title))


def visit(desktop, program, title, required=(), first=None, frames=None):
    """A dialog or screen just shown: its first focus, tree and Tab walks
    (frames as keyboard_reader.walk_screen takes it)."""
    desktop.window(re.escape(title))
    first_focus(program, title, first)
    reader.walk_screen(desktop, program, title, required, frames)


def closes_with(desktop, title, key):
    desktop.key(key)
    try:
        desk.wait_for(lambda: not shown(desktop, title), f"{key} to close {title}", timeout=15)
    except SystemExit:
        reader.fail(f"{title}: {key} does not close it")
        raise


def focus_on(desktop, program, title, name):
    """Tabs until the control of that name (or for which `name`, a test,
    holds) has the focus."""
    matches = name if callable(name) else (lambda control: control.get_name() == name)
    for _ in range(60):
        control = reader.focused(program, title)
        if control is not None and matches(control):
            return control
        desktop.key("Tab")
        desk.wait_for(lambda: reader.focused(program, title) is not None, "the focus", timeout=10)
    raise SystemExit(f"{title}: Tab never reached {'the control sought' if callable(name) else repr(name)}")


def return_in_box(desktop, program, title, box, text):
    """Tabs to the text box, types the text and presses Return: the
    dialog's primary button closes it."""
    focus_on(desktop, program, title, box)
    if text:
        desktop.type(text)
    desktop.key("Return")
    try:
        desk.wait_for(lambda: not shown(desktop, title), f"Return to press the primary button of {title}", timeout=15)
    except SystemExit:
        reader.fail(f"{title}: Return in {box!r} does not press the primary button")
        raise


def press(program, name, title=None):
    button = desk.wait_for(lambda: next((node for node, _ in reader.objects(
        reader.window_of(program, title or TITLE)) if node.get_role_name() == "push button"
        and node.get_name() == name and reader.has(node, desk.Atspi.StateType.SHOWING)
        and reader.has(node, desk.Atspi.StateType.SENSITIVE)), None), f"the button {name!r}")
    desk.Atspi.Action.do_action(button, 0)


def section(program, name):
    desk.Atspi.Action.do_action(program.control("check box", name), 0)


def attempt(what, step):
    """Runs one step; a step that cannot go on is a fault, and the rest runs."""
    try:
        step()
    except SystemExit as error:
        reader.fail(f"{what}: {error}")


def current_customer(desktop, program):
    """Once the customer list has the focus again, Down makes a row current."""
    desk.wait_for(lambda: reader.has(program.control("list", "Customers"), desk.Atspi.StateType.FOCUSED),
                  "the customer list's focus")
    desktop.key("Down")
    desk.wait_for(lambda: any(reader.has(row, desk.Atspi.StateType.SELECTED)
                              for row in desk.children(program.control("list", "Customers"))),
                  "a customer row to be current")


def list_dialogs(desktop, program):
    section(program, "Customers")
    program.control("list", "Customers")
    press(program, "Add")
    visit(desktop, program, "Add entry")
    return_in_box(desktop, program, "Add entry", "Customer name", "Ridge Line Power")
    # The section shown again, its list has the focus: Down makes a row
    # current for Edit and Delete.
    current_customer(desktop, program)
    press(program, "Edit")
    visit(desktop, program, "Edit entry")
    closes_with(desktop, "Edit entry", "Escape")
    # The list is shown again: a row made current again for Delete.
    current_customer(desktop, program)
    press(program, "Delete")
    visit(desktop, program, "Delete entry", first="Cancel")
    reader.press_with_enter(desktop, program, "Delete entry", "Cancel", lambda: not shown(desktop, "Delete entry"))


def confirmations(desktop, program):
    press(program, "REVERT UNSAVED")
    visit(desktop, program, "Revert unsaved changes?", first="Cancel")
    closes_with(desktop, "Revert unsaved changes?", "Escape")
    section(program, "Export Configuration")
    press(program, "Restore previous saved configuration")
    visit(desktop, program, "Restore previous configuration?", first="Cancel")
    reader.press_with_enter(desktop, program, "Restore previous configuration?", "Restore",
                            lambda: not shown(desktop, "Restore previous configuration?"))
    # Nothing saved before: the failure's message.
    message = desk.wait_for(lambda: next((child.get_name() for child in desk.children(program.application())
                                          if child.get_role_name() == "dialog"), None), "the restore's message")
    visit(desktop, program, message)
    reader.press_with_enter(desktop, program, message, "Dismiss", lambda: not shown(desktop, message))


def custom_field(desktop, program):
    section(program, "EXT FIELDS")
    program.control(None, "Position 1, empty")
    program.drag("Text", "Position 1, empty", lambda: desktop.shown("Custom field"))
    visit(desktop, program, "Custom field")
    return_in_box(desktop, program, "Custom field", "Field label", "Crossarm tag")
    program.control("label", "Crossarm tag\next_text_1")
    reader.walk_screen(desktop, program, TITLE)
    # The field goes at once, without a question.
    press(program, "Remove custom field")
    desk.wait_for(lambda: not any(node.get_name() == "Crossarm tag\next_text_1" for node, _ in
                                  reader.objects(reader.window_of(program, TITLE))), "the field to go")


def quantity_menu(desktop, program, description):
    """Opens the template line's quantity button with Return and finds its
    menu's items under the application."""
    def items():
        application = program.application()
        application.clear_cache()
        found = [node.get_name() for node, _ in reader.objects(application)
                 if node.get_role_name() == "menu item" and reader.has(node, desk.Atspi.StateType.SHOWING)]
        return found if found else None
    focus_on(desktop, program, INVOICES, "Edit rules: " + description)
    desktop.key("Return")
    try:
        found = desk.wait_for(items, "the quantity menu's items in the tree", timeout=20)
    except SystemExit:
        reader.fail("the quantity button's menu lists no items in the tree")
        found = []
    for item in ("Include conditions", "Exclude conditions", "Edit quantity and calculation"):
        if found and item not in found:
            reader.fail(f"the quantity menu has no item {item!r} in the tree ({found})")
    desktop.key("Escape")


def designer(desktop, program):
    press(program, "Invoices")
    visit(desktop, program, INVOICES)
    press(program, "New blank", INVOICES)
    visit(desktop, program, "Name new template:", required=("Template name",))
    return_in_box(desktop, program, "Name new template:", "Template name", "Keyboard")
    program.control("label", "Unsaved")
    reader.walk_screen(desktop, program, INVOICES)

    press(program, "Add Item", INVOICES)
    title = "New invoice item"
    visit(desktop, program, title)
    # The condition sections' expanders say whether they are open.
    for expander, opened in (("IF - use records matching these conditions", True),
                             ("EXCEPT - exclude records matching these conditions", False)):
        button = program.control(None, expander)
        S = desk.Atspi.StateType
        if reader.has(button, S.CHECKED) != opened:
            said = [state.value_nick for state in button.get_state_set().get_states()]
            reader.fail(f"{title}: the {button.get_role_name()} {expander!r} does not say it is "
                        f"{'open' if opened else 'closed'} ({said})")
    focus_on(desktop, program, title, "Line item description")
    desktop.type("Trip charge")
    reader.press_with_enter(desktop, program, title, "Amount ($)", lambda: shown(desktop, "Amount ($)"))
    # The keypad takes typed digits wherever its focus is; Accept holds it,
    # so that Return accepts what was typed.
    visit(desktop, program, "Amount ($)", first="Accept")
    closes_with(desktop, "Amount ($)", "Escape")
    desktop.window(re.escape(title))
    return_in_box(desktop, program, title, "Line item description", "")
    program.control(None, "Trip charge")
    attempt("the quantity menu", lambda: quantity_menu(desktop, program, "Trip charge"))

    press(program, "Include", INVOICES)
    title = "IF - choose matching records"
    visit(desktop, program, title)
    press(program, "+ Condition", title)
    program.control("combo box", "Inspection Method")
    reader.walk_screen(desktop, program, title)
    closes_with(desktop, title, "Escape")

    press(program, "Variables", INVOICES)
    title = desk.wait_for(lambda: next((child.get_name() for child in desk.children(program.application())
                                        if child.get_role_name() == "dialog"), None), "the variables dialog")
    visit(desktop, program, title)
    closes_with(desktop, title, "Escape")

    press(program, "Publish", INVOICES)
    visit(desktop, program, "Publish invoice design")
    reader.press_with_enter(desktop, program, "Publish invoice design", "ACCEPT",
                            lambda: not shown(desktop, "Publish invoice design"))
    program.control("label", "Published")
    press(program, "Preview", INVOICES)
    visit(desktop, program, "Invoice options", required=("Invoice Date", "Invoice Number"))
    closes_with(desktop, "Invoice options", "Escape")


def run(programs, work):
    office = os.path.join(work, "office")
    os.makedirs(office)
    desktop = desk.Desktop(os.path.join(work, "runtime"), screen=(1280, 800))
    with desk.running(desktop, "NORVconfig", os.path.join(programs, "NORVconfig"), "--data-dir", office) as program:
        desktop.window(TITLE)
        for what, step in (("the list dialogs", list_dialogs), ("the confirmations", confirmations),
                           ("the custom field dialog", custom_field), ("the invoice designer", designer)):
            print("--- " + what)
            attempt(what, lambda: step(desktop, program))
            # What a failed step left open goes.
            for _ in range(4):
                if desktop.shown(TITLE) and not any(child.get_role_name() == "dialog" and
                                                    reader.has(child, desk.Atspi.StateType.SHOWING)
                                                    for child in desk.children(program.application())):
                    break
                desktop.key("Escape")


def main(argv):
    if desk.tools_missing("import"):
        return 77
    with tempfile.TemporaryDirectory() as work:
        run(argv[1], work)
    if reader.failures:
        print(f"{len(reader.failures)} faults")
        return 1
    print("every dialog read")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

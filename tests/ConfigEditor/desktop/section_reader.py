#!/usr/bin/env python3
"""NORVconfig's sections as a keyboard and a screen reader meet them.

usage: section_reader.py PROGRAM_FOLDER

NORVconfig runs on a 1280 x 800 virtual display with openbox and the
accessibility bus, with two customers added through the Add dialog. Each
section is shown through its navigation button; its tree is read (no
focusable object may lack a name) and the button of the section shown is the
one navigation button that says it is checked; a tap at the far end of the
row the branding check box reports checks it. The Customers section is
walked with Tab and Shift+Tab: every control is reached and looks different
while it has the focus, the customer list's focused row too, by a frame
along its edge that stands out from its selection colour. Exits 77
(skipped) without Xvfb, openbox, xdotool, xprop, dbus-daemon, ImageMagick's
import or AT-SPI.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "App", "desktop"))
import keyboard_reader as reader  # noqa: E402  (the tree reads, Tab walks and focus frames)

desk = reader.desk
TITLE = "NORV Configuration Editor"
# Each navigation button that shows a section, and a control of that section.
SECTIONS = (
    ("Species", "Species"),
    ("Original Treatments", "Original Treatments"),
    ("Comment Abbreviations", "Comment Abbreviations"),
    ("Weather", "Weather"),
    ("Company & Branding", "Use custom document branding"),
    ("Sync Server", "HTTPS server endpoint"),
    ("Export Configuration", "EXPORT NORV.cfg"),
    ("EXT FIELDS", "Position 1, empty"),
    ("Customers", "Customers"),
)


def press(program, name):
    desk.Atspi.Action.do_action(program.control("check box", name), 0)


def checked_sections(program):
    application = program.application()
    application.clear_cache()
    names = {section for section, _ in SECTIONS}
    return [node.get_name() for node, _ in reader.objects(reader.window_of(program, TITLE))
            if node.get_name() in names and node.get_role_name() != "list"
            and reader.has(node, desk.Atspi.StateType.CHECKED)]


def tick_at_row_end(desktop, program, name):
    """Taps the check box at the far end of the row it reports, away from
    its box and text, and waits until it is checked."""
    box = program.control("check box", name)
    program.into_view(box, name)
    x, y, w, h = reader.box_of(box)
    desktop.xdotool("mousemove", "--sync", str(x + w - 3), str(y + h - 3), "click", "1")
    try:
        desk.wait_for(lambda: reader.has(box, desk.Atspi.StateType.CHECKED), f"{name} to be checked", timeout=20)
    except SystemExit:
        reader.fail(f"a tap at the far end of the row of {name!r} ({x},{y} {w}x{h}) did not check it")


def add_customer(desktop, program, name):
    program.click("push button", "Add")
    desktop.window("Add entry")
    program.fill("Customer name", name)
    program.click("push button", "Accept")
    desktop.gone("Add entry")


def sections(programs, work):
    office = os.path.join(work, "office")
    os.makedirs(office)
    desktop = desk.Desktop(os.path.join(work, "runtime"), screen=(1280, 800))
    with desk.running(desktop, "NORVconfig", os.path.join(programs, "NORVconfig"), "--data-dir", office) as program:
        desktop.window(TITLE)
        for name in ("Ridge Line Power", "Mill Creek Electric"):
            add_customer(desktop, program, name)
        for button, shown in SECTIONS:
            press(program, button)
            program.control(None, shown)
            reader.read_tree(program, TITLE)
            try:
                desk.wait_for(lambda: checked_sections(program) == [button], f"{button} to be checked", timeout=10)
            except SystemExit:
                reader.fail(f"the section {button} is shown, the navigation checks {checked_sections(program)}")
            if button == "Company & Branding":
                tick_at_row_end(desktop, program, shown)
        # The Customers list has the focus: Down makes a customer row current.
        listed = program.control("list", "Customers")
        desk.wait_for(lambda: reader.has(listed, desk.Atspi.StateType.FOCUSED), "the customer list's focus")
        desktop.key("Down")
        desk.wait_for(lambda: any(reader.has(row, desk.Atspi.StateType.SELECTED) for row in desk.children(listed)),
                      "a customer row to be current")
        reader.walk_screen(desktop, program, TITLE)
        # The walk ends where it began, on the list and its current row.
        desk.wait_for(lambda: reader.has(program.control("list", "Customers"), desk.Atspi.StateType.FOCUSED),
                      "the customer list's focus after the walk")
        row_focus_frame(desktop, program)


def contrast(one, other):
    return sum(abs(a - b) for a, b in zip(one, other))


def row_focus_frame(desktop, program):
    """The focused list's current row shows a frame along its edge that
    stands out from the row's own (selection) colour."""
    def framed():
        listed = program.control("list", "Customers")
        row = next(row for row in desk.children(listed) if reader.has(row, desk.Atspi.StateType.SELECTED))
        x, y, w, h = reader.box_of(row)
        width, pixels = reader.shot(desktop)

        def pixel(px, py):
            at = 3 * (py * width + px)
            return tuple(pixels[at:at + 3])
        inside = [pixel(px, py) for py in range(y + 4, y + h - 4) for px in range(x + 4, x + w - 4)]
        fill = max(set(inside), key=inside.count)
        edge = [pixel(px, py) for py in range(y + h // 4, y + 3 * h // 4) for px in (x + 1, x + 2, x + w - 2, x + w - 3)]
        standing_out = sum(contrast(colour, fill) >= 150 for colour in edge)
        seen[:] = [f"row {row.get_name()!r} at {(x, y, w, h)}: fill {fill}, edge {sorted(set(edge))[:6]}"]
        return standing_out * 2 > len(edge)
    seen = [""]
    try:
        desk.wait_for(framed, "the focused customer row's frame", timeout=20)
    except SystemExit:
        reader.fail("the focused customer row shows no frame apart from its highlight: " + seen[0])


def main(argv):
    if desk.tools_missing("import"):
        return 77
    with tempfile.TemporaryDirectory() as work:
        sections(argv[1], work)
    if reader.failures:
        print(f"{len(reader.failures)} faults")
        return 1
    print("every section read")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

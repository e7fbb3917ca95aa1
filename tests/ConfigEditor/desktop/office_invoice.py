#!/usr/bin/env python3
"""An office task in NORVconfig from the template to the final invoice.

usage: office_invoice.py PROGRAM_FOLDER [SHOTS_FOLDER [WIDTH HEIGHT]]

The data folder holds saved inspections of two jobs (written with sqlite3 in
the database layout the records tests keep as schema-17.golden): REJECT and
passing poles, one REJECT pole marked void, a draft and a pole of another
customer. On a virtual desktop as round_trip.py sets up, a person opens
Invoices in NORVconfig, makes a new template with three items (REJECT poles
of job J-100 at a unit price, a trip charge, a sales tax percentage) whose
include and exclude rules are built in the condition dialog and whose prices
are tapped on the keypad (by where its keys were when it opened, after
Clear), publishes it, previews it over the saved records and
saves the final invoice PDF. Every control is found by role and accessible
name over AT-SPI and clicked, ticked or typed into; every dialog must lie
centred inside the editor's window, nested or not.

The test computes the invoice itself from its records and prices and
compares: the preview's lines and total; the PDF (pdfinfo, qpdf --check, and
its page drawn by pdftoppm at 300 dpi and read by tesseract: the pages are
images, so pdftotext finds no text); the run evidence stored with the run,
read by Python's XML parser.

With SHOTS_FOLDER the item editor, the price keypad and the condition dialog
are saved as PNG at 1280 x 800 and 390 x 844 (one process a size), the
window at that size on a larger screen; the dialogs must lie inside the window. Exits 77
(skipped) without the desktop tools, AT-SPI, the PDF tools or tesseract.
"""
import datetime
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import round_trip as desk  # noqa: E402  (the virtual desktop and the AT-SPI helpers)

GOLDEN_SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Records", "schema-17.golden")
# The first customer of the shipped "Customers.xml", which the preview offers first.
CUSTOMER = "Wrenholt Electric Cooperative"
OTHER_CUSTOMER = "Harlan County Power"
TEMPLATE = "Pole rejects J-100"
INVOICE_NUMBER = "INV-2041"
EDITOR_TITLE = "NORV Configuration Editor"

# (pole, job, disposition, notes, completed, customer)
RECORDS = [
    ("P-101", "J-100", "REJECT", "cracked shell", True, CUSTOMER),
    ("P-102", "J-100", "REJECT", "woodpecker holes", True, CUSTOMER),
    ("P-103", "J-100", "REJECT", "void - entered twice", True, CUSTOMER),
    ("P-104", "J-100", "None", "sound", True, CUSTOMER),
    ("P-105", "J-100", "REJECT", "top rot", True, CUSTOMER),
    ("P-106", "J-100", "DANGER", "sound", True, CUSTOMER),
    ("P-107", "J-100", "REJECT", "shell rot", False, CUSTOMER),
    ("P-108", "J-100", "REJECT", "", True, CUSTOMER),
    ("P-201", "J-200", "REJECT", "", True, CUSTOMER),
    ("P-202", "J-200", "REJECT", "", True, CUSTOMER),
    ("P-203", "J-200", "None", "", True, CUSTOMER),
    ("P-301", "J-100", "REJECT", "", True, OTHER_CUSTOMER),
]

# The items as typed: description, charge type entry, keypad keys, price in
# hundredths (cents or basis points).
REJECTS = ("Reject poles, job J-100", "Per inspection quantity", "42.5", 4250)
TRIP = ("Trip charge", "One-time fee or surcharge", "125", 12500)
TAX = ("Sales tax", "Percentage of earlier charges", "8.25", 825)


def money(cents):
    return "${:,}.{:02d}".format(cents // 100, cents % 100)


def percent(bps):
    return "{}.{:02d}%".format(bps // 100, bps % 100)


def expected_invoice():
    """The invoice worked out from the records and prices: the sources
    (completed, of the customer), the counted poles and each line's amount,
    the tax rounded half up. A REJECT pole of J-100 without comments is not
    counted: the exclude rule cannot tell whether its comments say void."""
    sources = [r for r in RECORDS if r[4] and r[5] == CUSTOMER]
    rejects_of_job = [r for r in sources if r[1] == "J-100" and r[2] == "REJECT"]
    counted = [r[0] for r in rejects_of_job if r[3] and "void" not in r[3]]
    excluded = [r[0] for r in rejects_of_job if "void" in r[3]]
    undecided = [r[0] for r in rejects_of_job if not r[3]]
    rejects = len(counted) * REJECTS[3]
    trip = TRIP[3]
    basis = rejects + trip
    tax = (basis * TAX[3] + 5000) // 10000
    return {
        "sources": [r[0] for r in sources],
        "counted": counted,
        "excluded": excluded,
        "undecided": undecided,
        "amounts": [rejects, trip, tax],
        "basis": basis,
        "total": rejects + trip + tax,
        "lines": [
            f"{REJECTS[0]}\n{len(counted)} x {money(REJECTS[3])} = {money(rejects)}",
            f"{TRIP[0]}\nOne-time = {money(trip)}",
            f"{TAX[0]}\n{percent(TAX[3])} of {money(basis)} = {money(tax)}",
        ],
    }


def write_records(database):
    """The inspection database: the current table layout and the records."""
    with open(GOLDEN_SCHEMA, encoding="utf-8") as golden:
        statements = [line for line in golden.read().splitlines()
                      if line.startswith("CREATE ") and "sqlite_sequence" not in line]
    db = sqlite3.connect(database)
    try:
        for statement in statements:
            db.execute(statement)
        for number, (pole, job, disposition, notes, completed, customer) in enumerate(RECORDS, start=1):
            db.execute("INSERT INTO inspections(uuid, created_local, status, customer, pole_number, job_number,"
                       " disposition, notes) VALUES(?,?,?,?,?,?,?,?)",
                       (f"5f0c7a2e-0000-4000-8000-{number:012d}", f"2026-11-{number:02d}T09:15:00.000",
                        "Completed" if completed else "Draft", customer, pole, job, disposition, notes))
        db.execute("PRAGMA user_version=17")
        db.commit()
    finally:
        db.close()


# --- Finding controls -------------------------------------------------------

def all_under(node, role, name):
    """Every showing object under node of that role and name (or caption),
    in the order of the tree."""
    found = []
    try:
        if node.get_role_name() == role and desk.visible(node) and (
                node.get_name() == name or name in desk.labels(node)):
            found.append(node)
    except Exception:
        return found
    for child in desk.children(node):
        found += all_under(child, role, name)
    return found


def window_of(program, title):
    """The AT-SPI object of the program's window or dialog of that title."""
    def present():
        application = program.application()
        if application is None:
            return None
        application.clear_cache()
        for window in desk.children(application):
            try:
                if window.get_name() == title and desk.visible(window):
                    return window
            except Exception:
                continue
        return None
    return desk.wait_for(present, f"the window {title!r} in {program.name}")


def last(program, title, role, name):
    """The last showing control of that role and name in the window."""
    return desk.wait_for(lambda: (all_under(window_of(program, title), role, name) or [None])[-1],
                         f"the {role} {name!r} in {title!r}")


def press(program, name, title=None):
    """Presses the button through its accessible action (it may be scrolled
    out of view), after it is enabled."""
    def enabled():
        button = last(program, title, "push button", name) if title else program.control("push button", name)
        return button if desk.states(button).contains(desk.Atspi.StateType.ENABLED) else None
    button = desk.wait_for(enabled, f"the button {name!r} to be enabled")
    desk.Atspi.Action.do_action(button, 0)


def tick(program, name):
    box = program.control("check box", name)
    if not desk.states(box).contains(desk.Atspi.StateType.CHECKED):
        desk.Atspi.Action.do_action(box, 0)
    desk.wait_for(lambda: desk.states(box).contains(desk.Atspi.StateType.CHECKED), f"{name!r} to be ticked")


def choose(program, box, entry, typed=None):
    """Opens the choice list with a click, types the start of the entry and
    takes it with Return."""
    x, y = desk.wait_for(lambda: desk.middle(box), "where the choice list is")
    program.desktop.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
    program.desktop.type(typed or entry[:4])
    program.desktop.key("Return")
    desk.wait_for(lambda: box.get_name() == entry, f"the choice list to show {entry!r}")


def type_into(program, box, text):
    """Clicks into the text box and types; checks it took the text."""
    x, y = desk.wait_for(lambda: desk.middle(box), "where the text box is")
    program.desktop.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
    desk.wait_for(lambda: desk.states(box).contains(desk.Atspi.StateType.FOCUSED), "the text box to take focus")
    program.desktop.type(text)
    desk.wait_for(lambda: desk.Atspi.Text.get_text(box, 0, -1) == text, f"the text box to read {text!r}")


def dialog_closed(desktop, title):
    desktop.gone(re.escape(title))


def dialog_shown(desktop, title):
    """Waits until the dialog is shown, and then until it lies inside the
    editor's window with its frame centred on it, as a dialog opened from
    another dialog must too."""
    desktop.window(re.escape(title))
    if not title.startswith(EDITOR_TITLE):
        invoices = EDITOR_TITLE + " - Invoices"
        desktop.centred(re.escape(title), re.escape(invoices) if desktop.shown(re.escape(invoices)) else EDITOR_TITLE)


def tap(desktop, place):
    desktop.xdotool("mousemove", "--sync", str(place[0]), str(place[1]), "click", "1")


def keypad(program, title, keys, shoot=None):
    """Clears the price keypad and taps the keys where they were when it
    opened, as a person does without looking again; then accepts."""
    dialog_shown(program.desktop, title)
    if shoot:
        shoot("price-keypad", title)
    places = {}
    for key in set(keys) | {"Clear"}:
        button = last(program, title, "push button", key)
        places[key] = desk.wait_for(lambda: desk.middle(button), f"where the key {key!r} is")
    tap(program.desktop, places["Clear"])
    program.control("label", "Value")
    for key in keys:
        tap(program.desktop, places[key])
    program.control("label", "Value: " + keys)
    accept = last(program, title, "push button", "Accept")
    tap(program.desktop, desk.wait_for(lambda: desk.middle(accept), "where Accept is"))
    dialog_closed(program.desktop, title)


def add_item(program, item, shoot=None):
    """A new item: charge type, description, taxable, price; accepted."""
    description, kind, keys, _ = item
    press(program, "Add Item")
    title = "New invoice item"
    dialog_shown(program.desktop, title)
    if shoot and kind == REJECTS[1]:
        shoot("item-editor-new", title)
    if kind != REJECTS[1]:
        choose(program, last(program, title, "combo box", "Charge type"), kind)
    type_into(program, last(program, title, "text", "Line item description"), description)
    percentage = kind == TAX[1]
    if not percentage:
        tick(program, "Include this fee/charge in default percentage bases")
    price = "Rate (%)" if percentage else "Amount ($)"
    press(program, price, title)
    keypad(program, "Percentage rate (%)" if percentage else "Amount ($)", keys,
           shoot if shoot and kind == REJECTS[1] else None)
    # The dialog comes back with everything kept and the price entered.
    dialog_shown(program.desktop, title)
    shown = money(item[3]) if not percentage else percent(item[3])
    desk.wait_for(lambda: last(program, title, "push button", price).get_description() == shown,
                  f"the price button to show {shown}")
    box = last(program, title, "text", "Line item description")
    if desk.Atspi.Text.get_text(box, 0, -1) != description:
        raise SystemExit("the item editor lost the description typed before the price")
    if kind != REJECTS[1] and last(program, title, "combo box", "Charge type").get_name() != kind:
        raise SystemExit("the item editor lost the charge type chosen before the price")
    if shoot and percentage:
        shoot("item-editor-percentage", title)
    press(program, "Accept item", title)
    dialog_closed(program.desktop, title)


def add_condition(program, title, field, comparison, value):
    """A new condition at the end of the top group, set field, comparison
    and value."""
    before = len(all_under(window_of(program, title), "combo box", "Field"))
    press(program, "+ Condition", title)
    desk.wait_for(lambda: len(all_under(window_of(program, title), "combo box", "Field")) == before + 1,
                  "the new condition")
    choose(program, last(program, title, "combo box", "Field"), field)
    comparisons = last(program, title, "combo box", "Comparison")
    if comparisons.get_name() != comparison:
        choose(program, comparisons, comparison)
    if field == "Disposition":
        choose(program, last(program, title, "combo box", "Value"), value)
    else:
        type_into(program, last(program, title, "text", "Value"), value)


def conditions(program, button, title, entries, shoot=None):
    press(program, button)
    dialog_shown(program.desktop, title)
    for entry in entries:
        add_condition(program, title, *entry)
    if shoot:
        shoot("condition-dialog-" + button.lower(), title)
    press(program, "Apply conditions", title)
    dialog_closed(program.desktop, title)


def choose_date(program, title):
    """Gives the "Invoice Date" field the keyboard and steps it with the up
    arrow, which begins at today; waits until the dialog shows that day."""
    edit = last(program, title, "spin button", "Invoice Date")
    box = edit.get_extents(desk.Atspi.CoordType.SCREEN)
    # The text, left of the calendar's arrow.
    program.desktop.xdotool("mousemove", "--sync", str(box.x + box.width // 3), str(box.y + box.height // 2),
                            "click", "1")
    desk.wait_for(lambda: desk.states(edit).contains(desk.Atspi.StateType.FOCUSED), "the date field to take focus")
    days = {datetime.date.today()}
    program.desktop.key("Up")
    days.add(datetime.date.today())  # midnight may pass meanwhile
    texts = ["{:%A, %B} {}, {}".format(day, day.day, day.year) for day in days]
    desk.wait_for(lambda: any(all_under(window_of(program, title), "label", text) for text in texts),
                  "the dialog to show the date " + " or ".join(texts))


def office_task(desktop, editor, out, shoot=None):
    """The whole task; answers the saved PDF's path."""
    expected = expected_invoice()
    dialog_shown(desktop, EDITOR_TITLE)
    press(editor, "Invoices")
    dialog_shown(desktop, EDITOR_TITLE + " - Invoices")

    press(editor, "New blank")
    dialog_shown(desktop, "Name new template:")
    editor.fill("Template name", TEMPLATE)
    press(editor, "ACCEPT", "Name new template:")
    dialog_closed(desktop, "Name new template:")
    editor.control("label", "Unsaved")

    add_item(editor, REJECTS, shoot)
    conditions(editor, "Include", "IF - choose matching records",
               [("Disposition", "is equal to", "REJECT"), ("Job Number", "is equal to", "J-100")], shoot)
    conditions(editor, "Exclude", "EXCEPT WHEN - exclude matching records",
               [("Comments", "contains", "void")], shoot)
    add_item(editor, TRIP)
    add_item(editor, TAX, shoot)
    for description in (REJECTS[0], TRIP[0], TAX[0]):
        editor.control(None, description)

    press(editor, "Publish")
    dialog_shown(desktop, "Publish invoice design")
    press(editor, "ACCEPT", "Publish invoice design")
    dialog_closed(desktop, "Publish invoice design")
    editor.control("label", "Published")

    press(editor, "Preview")
    title = "Invoice options"
    dialog_shown(desktop, title)
    if last(editor, title, "combo box", "Customer").get_name() != CUSTOMER:
        raise SystemExit("the invoice options do not offer " + CUSTOMER + " first")
    choose_date(editor, title)
    type_into(editor, last(editor, title, "text", "Invoice Number"), INVOICE_NUMBER)
    press(editor, "Preview", title)
    dialog_closed(desktop, title)

    # The preview: every line and the total as worked out by hand.
    editor.control("label", "Invoice preview")
    for line in expected["lines"]:
        editor.control("push button", line)
    editor.control("label", f"{len(expected['sources'])} saved inspections - {TEMPLATE}")
    editor.control("label", "Total: " + money(expected["total"]))
    print("preview: " + " | ".join(line.replace("\n", ": ") for line in expected["lines"]) +
          " | Total: " + money(expected["total"]))

    press(editor, "Generate PDF")
    pdf = os.path.join(out, "Invoice J-100.pdf")
    editor.answer("Save invoice", pdf)
    dialog_shown(desktop, "Invoice saved")
    saved = pdf + "\nTotal: " + money(expected["total"])
    editor.control("label", saved)
    press(editor, "Dismiss", "Invoice saved")
    dialog_closed(desktop, "Invoice saved")
    return pdf


# --- Checks of the outcome --------------------------------------------------

def check_pdf(pdf, work, expected):
    """pdfinfo and qpdf take the file; the page read by OCR holds each row of
    the table as worked out and the total, and no other amount."""
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True)
    if info.returncode != 0 or not re.search(r"^Pages:\s+1$", info.stdout, re.M):
        raise SystemExit("pdfinfo: " + info.stdout + info.stderr)
    checked = subprocess.run(["qpdf", "--check", pdf], capture_output=True, text=True)
    if checked.returncode != 0:
        raise SystemExit("qpdf --check: " + checked.stdout + checked.stderr)
    if subprocess.run(["pdftotext", pdf, "-"], capture_output=True, text=True).stdout.strip():
        raise SystemExit("the invoice page is expected to be an image")
    page = os.path.join(work, "page")
    subprocess.run(["pdftoppm", "-r", "300", "-f", "1", "-l", "1", "-png", "-singlefile", pdf, page], check=True)
    read = subprocess.run(["tesseract", page + ".png", "-", "--psm", "4"], capture_output=True, text=True)
    if read.returncode != 0:
        raise SystemExit("tesseract: " + read.stderr)
    lines = [line for line in read.stdout.splitlines() if line.strip()]
    keep = os.environ.get("NORV_KEEP_DIR")
    if keep:  # the page as OCR saw it, for a look
        shutil.copy(page + ".png", keep)
        shutil.copy(pdf, keep)
    print("OCR of the invoice page:\n  " + "\n  ".join(lines))

    # The table's rows as the page prints them: quantity, description, unit
    # price or rate, amount; then the total.
    rejects, trip, tax = expected["amounts"]
    rows = [
        f"{len(expected['counted'])} {REJECTS[0]} {money(REJECTS[3])} {money(rejects)}",
        f"1 {TRIP[0]} {money(TRIP[3])} {money(trip)}",
        f"1 {TAX[0]} {percent(TAX[3])} {money(tax)}",
        f"TOTAL {money(expected['total'])}",
    ]
    for row in rows:
        if row not in lines:
            raise SystemExit(f"OCR finds no line {row!r} on the invoice page")
    # Every amount on the page is one of the invoice's, and the total is there.
    amounts = set(re.findall(r"\$[0-9][0-9,]*\.[0-9]{2}", read.stdout))
    known = {money(c) for c in [REJECTS[3], TRIP[3], *expected["amounts"], expected["total"]]}
    if money(expected["total"]) not in amounts or not amounts <= known:
        raise SystemExit(f"OCR reads the amounts {sorted(amounts)}; the invoice has {sorted(known)}")


def check_evidence(database, expected):
    """The run stored for the final invoice, and its evidence as XML."""
    with sqlite3.connect("file:" + database + "?mode=ro", uri=True) as db:
        runs = db.execute("SELECT number, customer, design_label, total_cents, evidence FROM invoice_runs").fetchall()
    if len(runs) != 1:
        raise SystemExit(f"{len(runs)} invoice runs are stored, not one")
    number, customer, label, total, evidence = runs[0]
    if (number, customer, label, total) != (INVOICE_NUMBER, CUSTOMER, TEMPLATE, expected["total"]):
        raise SystemExit(f"the stored run is {(number, customer, label, total)}")
    run = ET.fromstring(evidence)
    if run.tag != "InvoiceRun" or run.get("format") != "2" or run.get("number") != INVOICE_NUMBER or \
            run.get("total") != str(expected["total"]) or run.get("customer") != CUSTOMER:
        raise SystemExit("the evidence header is " + repr(run.attrib))
    sources = run.findall("Source")
    poles = [source.get("pole") for source in sources]
    if sorted(poles) != sorted(expected["sources"]):
        raise SystemExit(f"the evidence's sources are {poles}")
    lines = run.findall("Line")
    if [int(line.get("amount")) for line in lines] != expected["amounts"]:
        raise SystemExit("the evidence's line amounts are " + repr([line.get("amount") for line in lines]))
    if lines[2].get("basisCents") != str(expected["basis"]):
        raise SystemExit("the evidence's tax basis is " + repr(lines[2].get("basisCents")))
    counted, excluded, undecided = [], [], []
    for contribution in lines[0].findall("Contribution"):
        pole = poles[int(contribution.get("source"))]
        flags = [contribution.get(flag) for flag in ("included", "excluded", "unresolved")]
        if flags == ["true", "false", "false"]:
            counted.append(pole)
            if contribution.get("quantity") != "1":
                raise SystemExit(f"{pole} counts {contribution.get('quantity')}")
        elif contribution.get("quantity") != "0":
            raise SystemExit(f"{pole} counts {contribution.get('quantity')} but is not counted")
        if flags[1] == "true":
            excluded.append(pole)
        if flags[2] == "true":
            undecided.append(pole)
    if (sorted(counted), excluded, undecided) != (sorted(expected["counted"]), expected["excluded"],
                                                  expected["undecided"]):
        raise SystemExit(f"the evidence counts {counted}, excludes {excluded} and leaves {undecided} undecided")
    # The design as published: the rules built in the condition dialog.
    design = ET.fromstring(run.find("Design").text.encode("utf-8"))
    items = design.findall("Item")
    if [(i.get("description"), i.get("kind")) for i in items] != \
            [(REJECTS[0], "unit"), (TRIP[0], "fixed"), (TAX[0], "percentage")]:
        raise SystemExit("the evidence's items are " + repr([i.attrib for i in items]))
    if design.get("published") != "true" or [items[0].get("cents"), items[1].get("cents"), items[2].get("rateBps")] \
            != [str(REJECTS[3]), str(TRIP[3]), str(TAX[3])]:
        raise SystemExit("the evidence's design is not the published one with the typed prices")

    def rule(element):
        return (element.get("op"), element.get("field"), element.get("value"),
                [rule(child) for child in element.findall("Condition")])
    include = rule(items[0].find("Include/Condition"))
    exclude = rule(items[0].find("Exclude/Condition"))
    if include != ("all", "", "", [("equals", "disposition", "REJECT", []), ("equals", "job", "J-100", [])]) or \
            exclude != ("any", "", "", [("contains", "notes", "void", [])]):
        raise SystemExit(f"the REJECT item's rules are {include} and {exclude}")
    print(f"run evidence: {len(sources)} sources, counted {sorted(counted)}, excluded {excluded}, "
          f"undecided {undecided}, "
          f"amounts {expected['amounts']}, total {expected['total']}")


# --- Running ----------------------------------------------------------------

def run(programs, work, shots=None, size=None):
    office, out = (os.path.join(work, name) for name in ("office", "out"))
    for folder in (office, out):
        os.makedirs(folder)
    database = os.path.join(office, "inspections.sqlite3")
    write_records(database)
    desktop = desk.Desktop(os.path.join(work, "runtime"), screen=(1400, 1000) if size else (1280, 800))
    editor = None
    try:
        editor = desk.Program(desktop, "NORVconfig", os.path.join(programs, "NORVconfig"), "--data-dir", office)
        shoot = None
        if size:
            shoot = sized_shots(desktop, shots, size)
        pdf = office_task(desktop, editor, out, shoot)
        if shots:
            return 0
        expected = expected_invoice()
        check_pdf(pdf, work, expected)
        check_evidence(database, expected)
    except BaseException:
        if editor is not None:
            state = editor.process.poll()
            print("--- NORVconfig" + (f" (exited {state})" if state is not None else " (running)"))
            with open(editor.log, errors="replace") as log:
                text = log.read()
            print(text if len(text) < 12000 else text[:8000] + "\n[...]\n" + text[-4000:])
        raise
    finally:
        desktop.close()
    print("office invoice passed: total " + money(expected_invoice()["total"]))
    return 0


def sized_shots(desktop, folder, size):
    """Sets the editor's window to the size and answers the shooter: it
    saves the dialog's window and checks it lies inside the editor's."""
    width, height = size
    desktop.window(EDITOR_TITLE)
    main = desktop.window_id(re.escape(EDITOR_TITLE))
    desktop.xdotool("windowmove", "--sync", main, "0", "0")
    desktop.xdotool("windowsize", "--sync", main, str(width), str(height))
    desk.wait_for(lambda: desktop.geometry(main)[2:] == (width, height), f"the window to be {width} x {height}")

    def shoot(name, title):
        wid = desktop.window_id(re.escape(title))
        mx, my, mw, mh = desktop.geometry(desktop.window_id(re.escape(EDITOR_TITLE + " - Invoices")))
        x, y, w, h = desktop.geometry(wid)
        print(f"{name} {width}x{height}: dialog {w}x{h} at {x},{y}; window {mw}x{mh} at {mx},{my}")
        if x < mx or y < my or x + w > mx + mw or y + h > my + mh:
            raise SystemExit(f"{title!r} lies outside the window at {width} x {height}")
        subprocess.run(["import", "-window", wid, os.path.join(folder, f"{name}-{width}x{height}.png")],
                       env=desktop.env, check=True)
    return shoot


def main(argv):
    if desk.tools_missing("import", "pdfinfo", "qpdf", "pdftoppm", "pdftotext", "tesseract"):
        return 77
    if len(argv) == 3:
        # One process a size: the AT-SPI client stays on the first desktop's bus.
        os.makedirs(argv[2], exist_ok=True)
        for width, height in ((1280, 800), (390, 844)):
            subprocess.run([sys.executable, argv[0], argv[1], os.path.abspath(argv[2]), str(width), str(height)],
                           check=True)
        return 0
    with tempfile.TemporaryDirectory() as work:
        if len(argv) == 5:
            return run(argv[1], work, argv[2], (int(argv[3]), int(argv[4])))
        return run(argv[1], work)


if __name__ == "__main__":
    sys.exit(main(sys.argv))

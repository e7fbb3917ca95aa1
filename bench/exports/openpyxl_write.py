"""Writes the cells of a tab-separated table with openpyxl's write-only mode,
as the workbook export lays them out (bold white header on green, widths,
frozen header, auto-filter, EDM cells as numbers), and prints the seconds the
writing took (reading the input excluded).

usage: openpyxl_write.py CELLS.tsv WIDTHS OUTPUT.xlsx
  CELLS.tsv: the header line, then one line per row; tabs and line feeds in
  cells written as \\t and \\n. WIDTHS: comma-separated column widths.
"""
import sys
import time

import openpyxl
from openpyxl.cell import WriteOnlyCell
from openpyxl.styles import Font, PatternFill
from openpyxl.utils import get_column_letter


def unescape(cell):
    return cell.replace("\\n", "\n").replace("\\t", "\t").replace("\\\\", "\\")


with open(sys.argv[1], encoding="utf-8") as f:
    lines = f.read().split("\n")
header = [unescape(c) for c in lines[0].split("\t")]
rows = [[unescape(c) for c in line.split("\t")] for line in lines[1:] if line]
widths = [float(w) for w in sys.argv[2].split(",")]
edm = header.index("EDM") if "EDM" in header else -1

start = time.perf_counter()
book = openpyxl.Workbook(write_only=True)
sheet = book.create_sheet("Inspections")
sheet.freeze_panes = "A2"
for i, width in enumerate(widths):
    sheet.column_dimensions[get_column_letter(i + 1)].width = width
sheet.auto_filter.ref = "A1:%s%d" % (get_column_letter(len(header)), len(rows) + 1)
font = Font(name="Calibri", size=11, bold=True, color="FFFFFFFF")
fill = PatternFill("solid", fgColor="FF147337")
cells = []
for text in header:
    cell = WriteOnlyCell(sheet, value=text)
    cell.font = font
    cell.fill = fill
    cells.append(cell)
sheet.append(cells)
for row in rows:
    if edm >= 0 and row[edm]:
        row = list(row)
        row[edm] = int(row[edm])
    sheet.append(row)
book.save(sys.argv[3])
print("%.3f" % (time.perf_counter() - start))

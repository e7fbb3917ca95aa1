"""Prints what openpyxl reads from a workbook, as JSON.

usage: xlsx_dump.py WORKBOOK
"""
import json
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
header = sheet.cell(row=1, column=1)
print(json.dumps({
    "sheets": book.sheetnames,
    "rows": [[{"type": type(c.value).__name__, "value": c.value} for c in row] for row in sheet.iter_rows()],
    "header": {
        "bold": bool(header.font.b),
        "color": header.font.color.rgb if header.font.color else None,
        "fill": header.fill.fill_type,
        "fillColor": header.fill.fgColor.rgb,
    },
    "freeze": sheet.freeze_panes,
    "filter": sheet.auto_filter.ref,
    "widths": {k: v.width for k, v in sorted(sheet.column_dimensions.items())},
}))

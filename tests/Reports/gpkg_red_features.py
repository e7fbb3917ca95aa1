"""Prints the feature ids each embedded layer style draws red.

usage: gpkg_red_features.py GEOPACKAGE

For the QML style: the rule whose symbol is red, its filter run by SQLite
over the feature table ($id standing for the feature id column). For the SLD
style: the rule whose fill is #ff0000, its ogc:Filter evaluated on every row.
Output: "qml: 3,5" and "sld: 3,5".
"""
import sqlite3
import sys
import xml.etree.ElementTree as ET

OGC = "{http://www.opengis.net/ogc}"
SLD = "{http://www.opengis.net/sld}"

db = sqlite3.connect(sys.argv[1])
table, geometry, qml, sld = db.execute(
    "SELECT f_table_name, f_geometry_column, styleQML, styleSLD FROM layer_styles WHERE useAsDefault=1").fetchone()
fid = [r[1] for r in db.execute("PRAGMA table_info(\"%s\")" % table.replace('"', '""')) if r[5] == 1][0]
quoted_table = '"' + table.replace('"', '""') + '"'
quoted_fid = '"' + fid.replace('"', '""') + '"'

root = ET.fromstring(qml)
red_symbols = {s.get("name") for s in root.iter("symbol")
               if any(o.get("name") == "color" and o.get("value") == "255,0,0,255" for o in s.iter("Option"))}
red_rules = [r for r in root.iter("rule") if r.get("symbol") in red_symbols]
assert len(red_rules) == 1, "one red rule"
condition = red_rules[0].get("filter").replace("$id", quoted_fid)
ids = [r[0] for r in db.execute("SELECT %s FROM %s WHERE %s ORDER BY 1" % (quoted_fid, quoted_table, condition))]
print("qml:", ",".join(map(str, ids)))

columns = [r[1] for r in db.execute("PRAGMA table_info(%s)" % quoted_table)]
rows = [dict(zip(columns, r)) for r in db.execute("SELECT * FROM %s ORDER BY 1" % quoted_table)]


def value(node, row):
    if node.tag == OGC + "Literal":
        return node.text
    if node.tag == OGC + "PropertyName":
        v = row[node.text]
        return None if v is None else str(v)
    raise ValueError(node.tag)


def matches(node, row):
    if node.tag == OGC + "Or":
        return any(matches(child, row) for child in node)
    if node.tag == OGC + "PropertyIsEqualTo":
        a, b = list(node)
        return value(a, row) == value(b, row)
    raise ValueError(node.tag)


root = ET.fromstring(sld)
red = [r for r in root.iter(SLD + "Rule")
       if any(p.get("name") == "fill" and p.text == "#ff0000" for p in r.iter(SLD + "CssParameter"))]
assert len(red) == 1, "one red SLD rule"
(condition,) = list(red[0].find(OGC + "Filter"))
print("sld:", ",".join(str(row[fid]) for row in rows if matches(condition, row)))

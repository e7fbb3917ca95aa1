#!/usr/bin/env python3
"""Checks invoice formula evaluation against python's decimal arithmetic.

Generates seeded batches of records, variables and formulas, evaluates each
formula here with exact decimals (every operation rounded to millionths with
halves away from zero, every value within plus or minus one billion units)
and with the program given as the first argument (FormulaDriver), and
compares the results and error messages line by line.

usage: formula_oracle.py DRIVER [--seed N] [--formulas N]
"""
import argparse
import random
import subprocess
import sys
from decimal import Decimal, ROUND_CEILING, ROUND_FLOOR, ROUND_HALF_UP, localcontext

BOUND = Decimal(10) ** 9
MILLIONTH = Decimal("0.000001")
FIELDS = {  # key -> label shown in a missing-value message
    "reading1": "Resistance",
    "height": "Height",
    "clearance": "Clearance",
    "boron_count": "Boron Rods",
    "decay_this": "Decay This Cycle",
}

EXCEEDS = "Calculation exceeds one billion units."


class Failure(Exception):
    def __init__(self, kind, message):
        super().__init__(message)
        self.kind = kind
        self.message = message


def check(value):
    if abs(value) > BOUND:
        raise Failure("runtime", EXCEEDS)
    return value


def to_millionths(value):
    return value.quantize(MILLIONTH, rounding=ROUND_HALF_UP)


# --- the model ------------------------------------------------------------
# Formulas are kept as trees: ("num", text), ("name", text), ("neg", x),
# ("op", sign, left, right), ("call", name, [arguments]).

class Run:
    def __init__(self, records, variables):
        self.records = records          # list of {key: Decimal or None}
        self.variables = variables      # list of (name, tree)
        self.resolving = set()

    def calculate(self, tree, current):
        return check(self.evaluate(tree, current))

    def evaluate(self, node, current):
        kind = node[0]
        if kind == "num":
            return Decimal(node[1])
        if kind == "name":
            return check(self.operand(node[1].lower(), current))
        if kind == "neg":
            return -self.evaluate(node[1], current)
        if kind == "op":
            left = self.evaluate(node[2], current)
            right = self.evaluate(node[3], current)
            return self.operate(node[1], left, right)
        return self.call(node[1].lower(), node[2], current)

    def operate(self, sign, a, b):
        if sign == "+":
            return check(a + b)
        if sign == "-":
            return check(a - b)
        if sign == "*":
            if int(abs(a)) * int(abs(b)) > BOUND:
                raise Failure("runtime", "Calculation multiplication is too large.")
            return check(to_millionths(a * b))
        if b == 0:
            raise Failure("runtime", "Division by zero in calculation.")
        if (abs(a) / abs(b)).to_integral_value(rounding=ROUND_FLOOR) > BOUND:
            raise Failure("runtime", "Calculation division is too large.")
        return check(to_millionths(a / b))

    def call(self, name, arguments, current):
        if name == "count":
            return Decimal(len(self.records))
        if name in ("sum", "avg") or (name in ("min", "max") and len(arguments) == 1):
            return check(self.aggregate(name, arguments[0][1].lower()))
        values = []
        for argument in arguments:
            if name == "round" and len(values) == 1:
                places = self.evaluate(argument, current)
                if places != places.to_integral_value() or not 0 <= places <= 6:
                    raise Failure("runtime", "round precision must be an integer from 0 to 6.")
                return check(values[0].quantize(Decimal(10) ** -int(places), rounding=ROUND_HALF_UP))
            values.append(self.evaluate(argument, current))
        if name == "min":
            return min(values)
        if name == "max":
            return max(values)
        if name == "abs":
            return abs(values[0])
        if name == "floor":
            return values[0].to_integral_value(rounding=ROUND_FLOOR)
        if name == "ceil":
            return values[0].to_integral_value(rounding=ROUND_CEILING)
        if name == "round":
            return check(values[0].quantize(Decimal(1), rounding=ROUND_HALF_UP))
        raise AssertionError(name)

    def aggregate(self, name, field):
        entered = [record[field] for record in self.records if record[field] is not None]
        if name == "sum":
            total = Decimal(0)
            for value in entered:
                total = check(total + value)
            return total
        if not entered:
            raise Failure("runtime", f"{name}({field}) has no entered values.")
        if name == "avg":
            return check(to_millionths(sum(entered) / len(entered)))
        return min(entered) if name == "min" else max(entered)

    def operand(self, name, current):
        if name == "count":
            return Decimal(len(self.records))
        if current is not None and name in current:
            if current[name] is None:
                raise Failure("missing", "Missing " + FIELDS[name])
            return current[name]
        for declared, tree in self.variables:
            if declared.lower() == name:
                if name in self.resolving:
                    raise Failure("invalid", "Circular variable reference: " + name)
                self.resolving.add(name)
                try:
                    return self.calculate(tree, None)
                finally:
                    self.resolving.discard(name)
        raise Failure("invalid", "Unknown calculation variable: " + name)


# --- the generator ----------------------------------------------------------

def random_case(rng, name):
    return "".join(c.upper() if rng.random() < 0.3 else c for c in name)


def literal(rng):
    shape = rng.random()
    if shape < 0.25:
        return str(rng.randint(0, 20))
    if shape < 0.45:
        return f"{rng.randint(0, 999)}.{rng.randint(0, 999999):06d}".rstrip("0").rstrip(".")
    if shape < 0.55:
        return "0." + f"{rng.randint(1, 999999):06d}"
    if shape < 0.6:
        return "." + str(rng.randint(0, 9)) + rng.choice(["", "5"])
    if shape < 0.7:
        # Halves, quarters and eighths put many results exactly on a tie.
        return rng.choice(["0.5", "1.5", "2.5", "0.25", "0.125", "0.0625", "2", "4", "8", "16", "0.000001",
                           "0.000002", "0.000003", "0.000005", "1000000000", "999999999.999999", "600000000"])
    if shape < 0.78:
        return f"{rng.randint(0, 99)}.{rng.randint(0, 10 ** rng.randint(0, 5) - 1)}5"
    if shape < 0.88:
        return str(rng.randint(1000, 1000000))
    return f"{rng.randint(1, 10 ** 9 - 1)}.{rng.randint(0, 999999):06d}"


def expression(rng, depth, variables):
    if depth <= 0 or rng.random() < 0.25:
        pick = rng.random()
        if pick < 0.5:
            return ("num", literal(rng))
        if pick < 0.72:
            return ("name", random_case(rng, rng.choice(list(FIELDS))))
        if pick < 0.85 and variables:
            return ("name", random_case(rng, rng.choice(variables)))
        if pick < 0.9:
            return ("name", rng.choice(["count", "missing_name"]))
        return ("call", "count", [])
    pick = rng.random()
    if pick < 0.5:
        return ("op", rng.choice("+-*/*/"), expression(rng, depth - 1, variables),
                expression(rng, depth - 1, variables))
    if pick < 0.56:
        # Halving lands on ties (x / 2, x * 0.5); the last two sit at the bound.
        sign, factor = rng.choice([("/", "2"), ("/", "4"), ("/", "8"), ("/", "64"), ("*", "0.5"), ("*", "0.125"),
                                   ("+", "999999999.999999"), ("-", "999999999.999999")])
        return ("op", sign, expression(rng, depth - 1, variables), ("num", factor))
    if pick < 0.62:
        return ("neg", expression(rng, depth - 1, variables))
    if pick < 0.74:
        function = rng.choice(["sum", "avg", "min", "max"])
        return ("call", random_case(rng, function), [("name", rng.choice(list(FIELDS)))])
    function = rng.choice(["abs", "floor", "ceil", "round", "round2", "min", "max"])
    if function == "round2":
        places = ("num", rng.choice(["0", "1", "2", "3", "6", "7", "1.5"])) if rng.random() < 0.85 else \
            ("neg", ("num", "1"))
        return ("call", "round", [expression(rng, depth - 1, variables), places])
    count = 2 if function in ("min", "max") else 1
    return ("call", function, [expression(rng, depth - 1, variables) for _ in range(count)])


def text(rng, node):
    kind = node[0]
    if kind in ("num", "name"):
        return node[1]
    if kind == "neg":
        return "-" + text(rng, node[1])
    if kind == "op":
        gap = rng.choice(["", " "])
        return "(" + text(rng, node[2]) + gap + node[1] + gap + text(rng, node[3]) + ")"
    return node[1] + "(" + ", ".join(text(rng, argument) for argument in node[2]) + ")"


def record_value(rng):
    if rng.random() < 0.25:
        return None
    shape = rng.random()
    if shape < 0.5:
        hundredths = rng.randint(0, 2000)
    elif shape < 0.85:
        hundredths = rng.randint(0, 100000)
    else:
        hundredths = rng.randint(0, 10000000)
    return hundredths


def make_batch(rng, formula_count):
    lines = ["batch", "fields " + " ".join(FIELDS)]
    records = []
    for index in range(rng.choice([0, 1, 3, 5, 8])):
        values = {key: record_value(rng) for key in FIELDS}
        records.append({key: None if v is None else Decimal(v) / 100 for key, v in values.items()})
        lines.append(f"record {index + 1} " + " ".join("-" if v is None else str(v) for v in values.values()))
    names = [f"v{i}_rate" for i in range(rng.randint(0, 4))]
    variables = []
    for position, name in enumerate(names):
        # Mostly earlier variables only; now and then any, so cycles occur.
        reachable = names if rng.random() < 0.15 else names[:position]
        tree = variable_expression(rng, 3, reachable)
        declared = random_case(rng, name)
        variables.append((declared, tree))
        lines.append(f"variable {declared} {text(rng, tree)}")
    run = Run(records, variables)
    expected = []
    while len(expected) < formula_count:
        tree = expression(rng, rng.randint(1, 5), names)
        formula = text(rng, tree)
        if len(formula) > 512:
            continue
        current = rng.randrange(len(records)) if records and rng.random() < 0.7 else None
        lines.append(f"formula {'-' if current is None else current} {formula}")
        try:
            value = run.calculate(tree, None if current is None else records[current])
            expected.append("ok " + str(int(to_millionths(value) * 1000000)))
        except Failure as failure:
            expected.append(f"{failure.kind} {failure.message}")
    return lines, expected


def variable_expression(rng, depth, names):
    """Variables see no record: fields appear inside aggregates only."""
    while True:
        tree = expression(rng, depth, names)
        if not has_direct_field(tree):
            return tree


def has_direct_field(node):
    if node[0] == "name":
        return node[1].lower() in FIELDS
    if node[0] == "call" and node[1].lower() in ("sum", "avg") or \
            node[0] == "call" and node[1].lower() in ("min", "max") and len(node[2]) == 1:
        return False
    children = node[2] if node[0] == "call" else node[1:] if node[0] == "neg" else node[2:]
    return any(has_direct_field(child) for child in children if isinstance(child, tuple))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("driver")
    parser.add_argument("--seed", type=int, default=20261217)
    parser.add_argument("--formulas", type=int, default=3000)
    options = parser.parse_args()
    rng = random.Random(options.seed)

    lines, expected = [], []
    while len(expected) < options.formulas:
        batch_lines, batch_expected = make_batch(rng, rng.randint(20, 60))
        lines += batch_lines
        expected += batch_expected

    answer = subprocess.run([options.driver], input="\n".join(lines) + "\n", capture_output=True, text=True,
                            check=True).stdout.splitlines()
    formulas = [line for line in lines if line.startswith("formula ")]
    if len(answer) != len(expected):
        print(f"driver answered {len(answer)} lines for {len(expected)} formulas")
        return 1
    mismatches = [(f, e, a) for f, e, a in zip(formulas, expected, answer) if e != a]
    for formula, want, got in mismatches[:20]:
        print(f"{formula}\n  expected {want}\n  got      {got}")

    # The generator must reach every outcome, or agreement proves little.
    outcomes = {}
    for line in expected:
        key = "ok" if line.startswith("ok ") else line.split(" ", 1)[1].split("(")[0] \
            if "has no entered values" not in line else "no entered values"
        if line.startswith("invalid "):
            key = line.split(":")[0]
        outcomes[key] = outcomes.get(key, 0) + 1
    for key, count in sorted(outcomes.items(), key=lambda item: -item[1]):
        print(f"{count:6d}  {key}")
    wanted = ["ok", EXCEEDS, "Calculation multiplication is too large.", "Calculation division is too large.",
              "Division by zero in calculation.", "round precision must be an integer from 0 to 6.",
              "no entered values", "invalid Unknown calculation variable", "invalid Circular variable reference"]
    unreached = [key for key in wanted if key not in outcomes]
    unreached += ["missing operand"] if not any(line.startswith("missing ") for line in expected) else []
    if unreached:
        print("outcomes never generated:", unreached)
    if outcomes.get("ok", 0) < len(expected) // 3:
        print("too few formulas gave a value")
        return 1
    print(f"{len(expected)} formulas, {len(mismatches)} mismatches")
    return 1 if mismatches or unreached else 0


if __name__ == "__main__":
    with localcontext() as context:
        context.prec = 100
        sys.exit(main())

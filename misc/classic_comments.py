#!/usr/bin/env python3
"""Classic programs whose comments read like extended forms, assembled both ways.

Each generated program is valid classic source: instructions, data lists
with character constants ('k,' '+ ', ...), EQU, ORG, RMB, FCC, FDB and END,
whose comments begin with what the extended language reads (operators,
comparisons, characters, quotes, commas, '#', ';', '--' banners). orvek
assembles it classically and with -x; the -x object (its S0 header aside)
and listing must be those of the classic run, except for the one
documented reading a generated line can meet: one operator and one term
after blanks at the end of an operand join it ('STD OPCHAR + 2'). For a
program with such a line the expected result is the classic run of the
same program with that join written without blanks.

    misc/classic_comments.py BUILD/orvek [PROGRAMS] [SEED]

Prints the programs, lines, joined lines, warnings of -x and every
difference (with the program kept under a temporary folder).
"""
import os
import random
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

NAMES = ["COUNT", "OPCHAR", "PORTA", "TEMP", "FLAGS", "BUF", "PTR", "LIMIT"]
ZERO_PAGE = {"COUNT": 0x40, "OPCHAR": 0x80, "TEMP": 0x42, "FLAGS": 0x44, "BUF": 0x50, "PTR": 0x46, "LIMIT": 0x20}
CHARS = "+-=*/,;'\" <>!#&|^()Aaz09.$%@~:?"

# Comments that read like extended forms; none of them joins (several
# operators or terms, a comparison, a '*', words that are no term).
COMMENTS = [
    "-- FACTORIAL (outer) LOOP --", "--- init ---", ">5", "> 5", "= 5", "== done", "<5", "<= LIMIT",
    ">= 3 items", "!= 0", "<> x", "+ 2 + 1", "- COUNT is here", "- COUNT - 1", ", 3", ",X", ", Y",
    ",2,3", "; note", ";", "# of bytes", "#$FF mask", "'quoted' text", "\"dq\" text", "it's", "'x",
    "'+ sign", "* PM/AM", "* 2", "/ 2 / 2", "& $0F & x", "| bits | more", "^ toggles ^", "<< 4 << 1",
    ">> 1 >> 2", "( paren )", "x, y, z", "== COUNT + 1", "= LIMIT?", "!", "@home", "%used",
    "$FF is the top", "0 ,X", "+ 'a' + 1", "- '- -", "=> next", "<- from", "->", "+", "-", "=",
    "DUP 3", "2 DUP 7", "END START", "+ 2 ;x", "TEMP+1", "-1", "'", "''", "' ',", "...",
]
# Comments that are one operator and one term: -x joins them.
# (Only the classic operators, so that the joined line is classic source.)
JOINS = ["+ 2", "- 1", "+ COUNT", "& $0F", "| 1", "+ 'a", "- %1", "+2", "/ 2", "-'-", "+ ')"]

OPERATORS = ["<<", ">>", "+", "-", "/", "&", "|", "^"]   # those that join; no comparison, no '*'
STOPS = " \t;,+-*/&|^<>=!'"


def joined(operand, comment):
    """The operand as -x reads it when the comment is one operator and one
    term that it joins across the blanks; None when it joins nothing."""
    if operand.upper().endswith((",X", ",Y")) or (operand.endswith("*") and operand[-2:] != "'*"):
        return None
    for op in OPERATORS:
        if comment.startswith(op):
            break
    else:
        return None
    rest = comment[len(op):].lstrip(" ")
    if rest.startswith("'"):
        term = rest[:2] + ("'" if rest[2:3] == "'" else "")
        if len(term) < 2:
            return None
    else:
        n = 0
        while n < len(rest) and rest[n] not in STOPS:
            n += 1
        term = rest[:n]
    if not term:
        return None
    after = rest[len(term):]
    if after.startswith(","):
        return None
    tail = after.lstrip(" ")
    if tail and not tail.startswith(";"):
        return None
    return operand + op + term + (" " + tail if tail else "")

# Operands an instruction can take, by kind.
ACCUMULATOR = ["LDAA", "LDAB", "ADDA", "ADDB", "SUBA", "ANDA", "ORAA", "EORA", "CMPA", "CMPB", "BITA"]
WORD = ["LDX", "LDY", "LDD", "CPX", "ADDD", "SUBD", "LDS"]
STORE = ["STAA", "STAB", "STD", "STX", "STY"]
MEMORY = ["CLR", "INC", "DEC", "TST", "COM", "NEG", "ASL", "LSR", "ROL"]
INHERENT = ["NOP", "INX", "DEX", "INY", "TSX", "ABX", "CLRA", "CLRB", "TAB", "PSHA", "PULB", "RTS", "ASLD"]
BRANCH = ["BRA", "BNE", "BEQ", "BCC", "BCS", "BPL", "BMI"]


def char_constant(rng):
    c = rng.choice(CHARS)
    return "'" + c


def address(rng):
    kind = rng.randrange(6)
    if kind == 0:
        return rng.choice(NAMES)
    if kind == 1:
        return rng.choice(NAMES) + rng.choice(["+1", "+2", "-1", "+$10", "*2", "/2", "&$FF", "|1"])
    if kind == 2:
        return "$%02X" % rng.randrange(0x100)
    if kind == 3:
        return "$%04X" % rng.randrange(0x1000, 0x2000)
    if kind == 4:
        return "%d" % rng.randrange(0, 0x100)
    return rng.choice(NAMES) + "+" + char_constant(rng)


def indexed(rng):
    register = rng.choice(["X", "Y", "x", "y"])
    return rng.choice(["", "0", "5", "$1F", "COUNT&$0F"]) + "," + register


def immediate(rng, word=False):
    kind = rng.randrange(5)
    if kind == 0 and not word:
        return "#" + char_constant(rng)
    if kind == 1:
        return "#$%02X" % rng.randrange(0x100)
    if kind == 2:
        return "#" + rng.choice(NAMES)
    if kind == 3 and not word:
        return "#$%02X+%s" % (rng.randrange(0x80), char_constant(rng))
    return "#%d" % rng.randrange(100)


def data_item(rng, words=False):
    kind = rng.randrange(5)
    if kind == 0 and not words:
        return char_constant(rng)
    if kind == 1:
        return "$%02X" % rng.randrange(0x100)
    if kind == 2:
        return rng.choice(NAMES)
    if kind == 3:
        return "%d" % rng.randrange(256)
    return rng.choice(NAMES) + "+" + char_constant(rng)


def data_list(rng, words=False):
    items = [data_item(rng, words) for _ in range(rng.randrange(1, 6))]
    # A "' " item (the blank) ends the list: the blank after it is the character.
    return ",".join(item for item in items if item != "' ")


def operand_line(rng):
    """A line with an operand that a comment may follow, and whether that
    operand is an expression a join can extend."""
    kind = rng.randrange(10)
    if kind == 0:
        operand = immediate(rng)
        return rng.choice(ACCUMULATOR) + " " + operand, not operand[-2:].startswith("'")
    if kind == 1:
        return rng.choice(ACCUMULATOR + STORE + MEMORY) + " " + indexed(rng), False
    if kind == 2:
        operand = address(rng)
        return rng.choice(ACCUMULATOR + STORE + MEMORY) + " " + operand, not operand[-2:].startswith("'")
    if kind == 3:
        operand = rng.choice([immediate(rng, True), address(rng)])
        return rng.choice(WORD) + " " + operand, not operand[-2:].startswith("'")
    if kind == 4:
        return "FCB " + data_list(rng), False
    if kind == 5:
        return "FDB " + data_list(rng, True), False
    if kind == 6:
        return rng.choice(BRANCH) + " " + rng.choice(["*", "*+2", "*-2", "L%d" % rng.randrange(3)]), False
    if kind == 7:
        return "FCC " + rng.choice(["/a b/", "'it, is'", "\"x=5\"", "/+ 2/", "!#!"]), False
    if kind == 8:
        return "RMB " + rng.choice(["1", "2", "$10"]), False
    return rng.choice(INHERENT), False


def program(rng):
    """The source, the source with its joins written without blanks, and
    the number of lines and of joined lines."""
    lines, expected = [], []
    for name, value in ZERO_PAGE.items():
        line = "%-8s EQU     $%02X" % (name, value)
        lines.append(line)
        expected.append(line)
    line = "PORTA    EQU     $1000"
    lines.append(line)
    expected.append(line)
    origin = "         ORG     $%04X" % rng.choice([0x0100, 0xE000, 0xF800])
    lines.append(origin)
    expected.append(origin)
    joins = 0
    for i in range(rng.randrange(10, 60)):
        label = rng.choice(["", "", "", "W%d" % i])
        roll = rng.randrange(20)
        if roll == 0:
            line = "* " + rng.choice(COMMENTS)
            lines.append(line)
            expected.append(line)
            continue
        if roll == 1:
            lines.append("")
            expected.append("")
            continue
        body, joinable = operand_line(rng)
        comment = ""
        if rng.random() < 0.8:
            comment = rng.choice(JOINS) if joinable and rng.random() < 0.15 else rng.choice(COMMENTS)
            # 'FCB 2 DUP 7' is the documented repetition, no comment.
            while body.startswith(("FCB", "FDB")) and comment.startswith("DUP"):
                comment = rng.choice(COMMENTS)
        gap = " " * rng.randrange(1, 5)
        head = "%-8s %s" % (label, body)
        lines.append(head + (gap + comment if comment else ""))
        mnemonic, _, operand = body.partition(" ")
        reading = joined(operand, comment) if operand and mnemonic != "FCC" and comment else None
        if reading is not None:
            expected.append("%-8s %s %s" % (label, mnemonic, reading))
            joins += 1
        else:
            expected.append(lines[-1])
    for n in range(3):
        line = "L%d       NOP" % n
        lines.append(line)
        expected.append(line)
    end = "         END" + rng.choice(["", "     of the program", "     -- the end --", "     ; done"])
    lines.append(end)
    expected.append(end)
    return "\n".join(lines) + "\n", "\n".join(expected) + "\n", len(lines), joins


def assemble(orvek, folder, name, text, extended):
    path = os.path.join(folder, name + ".asm")
    with open(path, "w") as f:
        f.write(text)
    run = subprocess.run([orvek, name + ".asm"] + (["-x"] if extended else []), cwd=folder,
                         capture_output=True, text=True)
    with open(os.path.join(folder, name + ".s19")) as f:
        srec = "".join(line for line in f if not line.startswith("S0"))
    with open(os.path.join(folder, name + ".lst")) as f:
        listing = f.read()
    errors = run.returncode != 0 or "Total error(s) =     0" not in listing
    return run.returncode, srec, listing, errors, run.stderr.count(": warning: ")


def check(orvek, seed, keep):
    rng = random.Random(seed)
    with tempfile.TemporaryDirectory() as folder:
        for _ in range(20):
            source, expected, lines, joins = program(rng)
            code, srec, listing, errors, _ = assemble(orvek, folder, "c", source, False)
            if not errors:
                break
        else:
            return "no valid classic program"
        want = (code, srec, listing)
        if joins:
            code, srec, listing, errors, _ = assemble(orvek, folder, "c", expected, False)
            if errors:   # a join of -x makes a term of a word of the comment ('+ then')
                return "a join reads a word of the comment"
            want = (code, srec, listing)
        got_code, got_srec, got_listing, _, warnings = assemble(orvek, folder, "c", source, True)
        differs = (got_code, got_srec, got_listing) != want
        if differs:
            with open(os.path.join(keep, "differs_%d.asm" % seed), "w") as f:
                f.write(source)
        return lines, joins, warnings, differs


def main():
    orvek = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 3000
    first = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    keep = tempfile.mkdtemp(prefix="classic_comments_")
    programs = lines = joins = warnings = 0
    differing = []
    skipped = {}
    with ThreadPoolExecutor(max_workers=8) as pool:
        for seed, result in zip(range(first, first + count),
                                pool.map(lambda s: check(orvek, s, keep), range(first, first + count))):
            if isinstance(result, str):
                skipped[result] = skipped.get(result, 0) + 1
                continue
            n, j, w, d = result
            programs += 1
            lines += n
            joins += j
            warnings += w
            if d:
                differing.append(seed)
    print("programs %d, lines %d, joined lines %d, -x warnings %d, differing programs %d" %
          (programs, lines, joins, warnings, len(differing)))
    for reason, n in sorted(skipped.items()):
        print("skipped, %s: %d" % (reason, n))
    if differing:
        print("kept in %s: seeds %s" % (keep, " ".join(map(str, differing[:20]))))
    else:
        os.rmdir(keep)
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())

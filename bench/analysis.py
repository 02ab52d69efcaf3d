#!/usr/bin/env python3
"""Recall and precision of tamsil -a on programs whose sources we have.

    bench/analysis.py ORVEK TAMSIL [PROGRAM.asm ...]

Without programs, every tests/analysis/*.asm.  Each program is assembled
with orvek (with -x when its first line is `; orvek -x`: a program in
another assembler's dialect); the S-records (or, for the variants below, another form of
the same bytes) go through `tamsil -a -g -f`, and the generated source is
assembled again.  The two listings tell which bytes each side calls
code: instruction lines as against FCB/FDB/FCC lines.  A program's
figures:

    recall     code bytes of the source that tamsil writes as instructions
    precision  bytes tamsil writes as instructions that are code in the source

The round trip must give exactly the loaded bytes at exactly the loaded
addresses.  `tamsil -g -v` (no analysis) is shown beside it.

    bench/analysis.py --data ROUNDS ORVEK TAMSIL [PROGRAM.asm ...]

also measures each program ROUNDS times with 512 bytes of generated data
put after its last RTS or RTI before the vectors (random bytes, text of
capitals, control and high bytes, bytes of few values, small numbers,
lines of text, sorted words, words pointing into the data itself), where
every byte tamsil calls code is a wrong guess.  The programs that have no
room for it (the 256 bytes of bootstrap) are left out.  Only the standard
library is used; the data depends on the round only.
"""
import glob
import os
import re
import subprocess
import sys
import tempfile

DIRECTIVES = {"ORG", "EQU", "SET", "END", "OPT", "NAM", "FCB", "FDB", "FCC", "RMB",
              # the data of the other dialects (orvek -x)
              ".BYTE", ".DB", ".FCB", ".WORD", ".DW", ".FDB", "DB", "DEFB", "DC.B", "DW", "DEFW", "DC.W",
              ".ASCII", ".ASCIZ", ".ASCIS", "FILL", "ZMB", "BSZ", "DS", "DEFS", "DS.B", "DS.W",
              ".DS", ".BLKB", ".RMB", ".ORG", ".EQU"}
LINE = re.compile(r"^\s*\d+ ([0-9A-F]{4}) ([0-9A-F]+)\s")


def code_bytes(listing):
    """Addresses of the bytes of instruction lines in an orvek listing."""
    code = set()
    for line in listing.splitlines():
        m = LINE.match(line)
        if not m or len(line) < 32:
            continue
        # the mnemonic is in column 31, or after a label that is longer
        # than the label column
        mnemonic = line[31:39].split() if line[30] == " " else line[22:].split()[1:2]
        if not mnemonic or mnemonic[0].upper() in DIRECTIVES:
            continue
        address = int(m.group(1), 16)
        for i in range(len(m.group(2)) // 2):
            code.add((address + i) & 0xFFFF)
    return code


def label_address(listing, name):
    for line in listing.splitlines():
        m = LINE.match(line) or re.match(r"^\s*\d+ ([0-9A-F]{4})\s", line)
        if m and line[22:30].strip() == name:
            return int(m.group(1), 16)
    raise KeyError(name)


def memory(srec_text):
    """The bytes an S-record file loads, by address."""
    mem = {}
    for line in srec_text.splitlines():
        line = line.strip()
        if not line.startswith("S1"):
            continue
        count = int(line[2:4], 16)
        a = int(line[4:8], 16)
        for i in range(count - 3):
            mem[(a + i) & 0xFFFF] = int(line[8 + 2 * i:10 + 2 * i], 16)
    return mem


def srecord(kind, body):
    """An S-record of the type and the hex digits after it, with its checksum."""
    return "S" + kind + body + "%02X" % (~sum(bytes.fromhex(body)) & 0xFF)


def checksum_hex(body):
    b = bytes.fromhex(body)
    return ":" + body + "%02X" % (-sum(b) & 0xFF)


def with_start(srec_text, start):
    """The S-records with the start address in the S9 record."""
    return "".join(l + "\r\n" for l in srec_text.splitlines() if l.startswith("S1")) + \
        srecord("9", "03%04X" % start) + "\r\n"


def as_intel_hex(mem, start):
    out = []
    addresses = sorted(mem)
    i = 0
    while i < len(addresses):
        a = addresses[i]
        run = [mem[a]]
        while i + len(run) < len(addresses) and addresses[i + len(run)] == a + len(run) and len(run) < 16:
            run.append(mem[a + len(run)])
        out.append(checksum_hex("%02X%04X00" % (len(run), a) + "".join("%02X" % b for b in run)))
        i += len(run)
    if start is not None:
        out.append(checksum_hex("04000005%08X" % start))
    out.append(":00000001FF")
    return "\r\n".join(out) + "\r\n"


def as_s2(mem):
    return "".join(srecord("2", "05%06X%02X" % (a, mem[a])) + "\r\n" for a in sorted(mem)) + \
        srecord("8", "04000000") + "\r\n"


# How each program reaches tamsil: the plain S-records, or the end record's
# start address at a label, as S9 or as Intel HEX, or as S2 records.
VARIANTS = {
    "ramprog": [("s19", "MAIN"), ("hex", "MAIN")],
    "compiled": [("s19", None), ("s2", None)],
}


DATA_KINDS = ["random bytes", "capitals", "control and high bytes", "few values", "small numbers",
              "lines of text", "sorted words", "words into the data"]


def with_data(source, seed):
    """The source with 512 bytes of data of one kind after its last RTS or
    RTI before the vectors; None when it has no room."""
    import random
    r = random.Random(seed)
    kind = seed % len(DATA_KINDS)
    lines = ["DATA0    EQU     *"]
    size = 0
    while size < 512:
        if kind == 0:
            b = [r.randrange(256) for _ in range(8)]
        elif kind == 1:
            b = [r.choice(b"ETAOINSHRDLU etaoinshrdlu0123456789") for _ in range(8)]
        elif kind == 2:
            b = [r.randrange(0x80, 0x100) if r.random() < 0.5 else r.randrange(0, 0x20) for _ in range(8)]
        elif kind == 3:
            b = [r.choice([0, 0xFF, 0x80, 0x81, 0x90, 0x9F, 0xA5, 0xE0, 0xF0, 0xC0]) for _ in range(8)]
        elif kind == 4:
            b = [r.randrange(1, 40) for _ in range(8)]
        elif kind == 5:
            words = " ".join(r.choice(["the", "engine", "  speed", "RPM:", "error", "OK", "value", "  1) start",
                                       "press", "key"]) for _ in range(3))
            lines.append("         FCC     '%s'" % words)
            lines.append("         FCB     $0D,$0A,0")
            size += len(words) + 3
            continue
        elif kind == 6:
            lines.append("         FDB     " + ",".join(str(x) for x in sorted(r.randrange(65536) for _ in range(4))))
            size += 8
            continue
        else:
            lines.append("         FDB     " + ",".join("DATA0+%d" % r.randrange(0, 512) for _ in range(4)))
            size += 8
            continue
        lines.append("         FCB     " + ",".join("$%02X" % x for x in b))
        size += 8
    text = source.splitlines()
    vectors = next((i for i, l in enumerate(text) if re.match(r"\s+\.?ORG\s+(\$|0X)FF", l, re.I)), len(text))
    ends = [i for i, l in enumerate(text[:vectors]) if re.match(r"^\S*\s+(RTS|RTI)\b", l, re.I)]
    if not ends:
        return None
    at = ends[-1] + 1
    return "\n".join(text[:at] + lines + text[at:]) + "\n"


def run(cmd, cwd):
    return subprocess.run(cmd, cwd=cwd, capture_output=True, text=True)


def measure(orvek, tamsil, source, text=None):
    name = os.path.splitext(os.path.basename(source))[0]
    results = []
    with tempfile.TemporaryDirectory() as t:
        with open(os.path.join(t, name + ".asm"), "w") as g:
            g.write(text if text is not None else open(source).read())
        # a program in another assembler's dialect says so in its first line
        extended = (text if text is not None else open(source).read()).startswith("; orvek -x")
        r = run([orvek, name + ".asm"] + (["-x"] if extended else []), t)
        if r.returncode != 0:
            raise SystemExit("%s does not assemble:\n%s" % (source, r.stdout))
        listing = open(os.path.join(t, name + ".lst")).read()
        srec = open(os.path.join(t, name + ".s19")).read()
        want = memory(srec)
        truth = code_bytes(listing) & set(want)
        for kind, start_label in VARIANTS.get(name, [("s19", None)]):
            start = label_address(listing, start_label) if start_label else None
            text = {"s19": lambda: with_start(srec, start) if start is not None else srec,
                    "hex": lambda: as_intel_hex(want, start),
                    "s2": lambda: as_s2(want)}[kind]()
            inp = "in_" + name + "." + kind
            with open(os.path.join(t, inp), "w") as f:
                f.write(text)
            row = {"program": name + ("" if kind == "s19" and not start else " (%s%s)" % (kind, ", start" if start else ""))}
            for label, options in (("plain", ["-g", "-v"]), ("analysis", ["-a", "-g"])):
                r = run([tamsil, inp, "-f"] + options, t)
                if r.returncode != 0:
                    raise SystemExit("tamsil failed on %s:\n%s%s" % (inp, r.stdout, r.stderr))
                os.replace(os.path.join(t, "in_" + name + ".ASM"), os.path.join(t, "again.asm"))
                r = run([orvek, "again.asm"], t)
                if r.returncode != 0:
                    raise SystemExit("the source of %s %s does not assemble:\n%s" % (inp, options, r.stdout))
                got = memory(open(os.path.join(t, "again.s19")).read())
                if got != want:
                    raise SystemExit("round trip of %s %s differs" % (inp, options))
                called = code_bytes(open(os.path.join(t, "again.lst")).read()) & set(want)
                row[label] = (len(truth & called), len(truth), len(called))
            results.append(row)
    return results


def percent(part, whole):
    return 100.0 * part / whole if whole else 100.0


def measure_with_data(orvek, tamsil, sources, rounds):
    """Recall and precision over the programs with data put in, by kind."""
    by_kind = {k: [0, 0, 0] for k in DATA_KINDS}
    for source in sources:
        if os.path.basename(source) == "bootstrap.asm":
            continue
        for seed in range(rounds):
            text = with_data(open(source).read(), seed)
            if text is None:
                continue
            for row in measure(orvek, tamsil, source, text):
                k = DATA_KINDS[seed % len(DATA_KINDS)]
                by_kind[k] = [x + y for x, y in zip(by_kind[k], row["analysis"])]
    print("%-26s %7s  %22s" % ("data put in", "code", "-a -g recall/precision"))
    total = [0, 0, 0]
    for k, f in by_kind.items():
        total = [x + y for x, y in zip(total, f)]
        print("%-26s %7d  %10.2f%% / %7.2f%%" % (k, f[1], percent(f[0], f[1]), percent(f[0], f[2])))
    print("%-26s %7d  %10.2f%% / %7.2f%%" % ("all", total[1], percent(total[0], total[1]),
                                             percent(total[0], total[2])))


def main(argv):
    rounds = 0
    if len(argv) > 2 and argv[1] == "--data":
        rounds = int(argv[2])
        argv = argv[:1] + argv[3:]
    if len(argv) < 3:
        raise SystemExit(__doc__)
    orvek, tamsil = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    here = os.path.dirname(os.path.abspath(__file__))
    sources = argv[3:] or sorted(glob.glob(os.path.join(here, "..", "tests", "analysis", "*.asm")))
    totals = {"plain": [0, 0, 0], "analysis": [0, 0, 0]}
    print("%-26s %7s  %14s  %22s" % ("program", "code", "-g -v recall", "-a -g recall/precision"))
    for source in sources:
        for row in measure(orvek, tamsil, source):
            p, a = row["plain"], row["analysis"]
            for k in totals:
                totals[k] = [x + y for x, y in zip(totals[k], row[k])]
            print("%-26s %7d  %13.1f%%  %10.1f%% / %6.1f%%" %
                  (row["program"], a[1], percent(p[0], p[1]), percent(a[0], a[1]), percent(a[0], a[2])))
    p, a = totals["plain"], totals["analysis"]
    print("%-26s %7d  %13.1f%%  %10.1f%% / %6.1f%%" %
          ("all", a[1], percent(p[0], p[1]), percent(a[0], a[1]), percent(a[0], a[2])))
    if rounds:
        print()
        measure_with_data(orvek, tamsil, sources, rounds)


if __name__ == "__main__":
    main(sys.argv)

#!/usr/bin/env python3
"""Differential of two tamsil builds on generated clean images.

    tamsil_diff.py OLD_TAMSIL NEW_TAMSIL ORVEK [IMAGES] [SEED]

Makes IMAGES inputs (default 3000) of three kinds, in turn: orvek sources
of random instructions, data and labels assembled by ORVEK; random S1
files; random raw binaries (-b).  None of them holds a fault that the new
build is meant to treat differently: every image loads at least one byte
and no record runs past $FFFF.  Each image is run by both builds with
several option sets (none, -f, -g, -v, -s entries; -b forms for binaries),
each in a fresh folder, and standard output, standard error, the .ASM file
and the status are compared.  Prints the figures and the first differences;
exit status 1 when any differ otherwise.  Only the standard library is used.

One difference is expected: an instruction at the top of memory whose
operand bytes would lie past $FFFF (random bytes there often decode to
one) is now written as the data of its loaded bytes.  A difference is
counted as that mend when it lies in the last lines of the body only, the
new text has nothing but data (FCB, FCC) there, and the old an instruction
(or the FCB line of one, with its text as comment).
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile


def s1(address, data):
    count = len(data) + 3
    total = count + (address >> 8) + (address & 0xFF) + sum(data)
    return "S1%02X%04X%s%02X" % (count, address, "".join("%02X" % b for b in data), ~total & 0xFF)


def srec_file(rng):
    records = []
    for _ in range(rng.randint(1, 12)):
        length = rng.randint(1, 32)
        if rng.random() < 0.2:
            address = 0x10000 - length - rng.randint(0, 8)   # near the vectors
        else:
            address = rng.randint(0, 0x10000 - length)
        records.append(s1(address, [rng.randint(0, 255) for _ in range(length)]))
    end = "\r\n" if rng.random() < 0.5 else "\n"
    return end.join(records) + end + "S9030000FC" + end


FORMS = [
    "LDAA #$%02X", "LDAB $%02X", "STAA $%04X", "LDX #$%04X", "LDY #$%04X", "LDD %d,X", "STD %d,Y",
    "ADDA #$%02X", "CMPB $%02X", "ANDA %d,X", "INX", "INY", "DEX", "ABA", "MUL", "PSHA", "PULB",
    "TSX", "XGDX", "NOP", "CLRA", "COM $%04X", "NEG %d,X", "SUBD #$%04X", "CPX $%02X", "LSRD",
]
BRANCHES = ["BNE", "BEQ", "BRA", "BCC", "BMI", "BSR"]


def source(rng):
    lines = []
    origin = rng.choice([0x0100, 0x8000, 0xC000, 0xE000, 0xF000, rng.randint(0x0100, 0xE000)])
    lines.append(" ORG $%04X" % origin)
    count = rng.randint(5, 120)
    for i in range(count):
        label = "L%d" % i if rng.random() < 0.4 else ""
        r = rng.random()
        if r < 0.55:
            form = rng.choice(FORMS)
            holes = form.count("%")
            values = [rng.randint(0, 255) if "02X" in form or "%d" in form else rng.randint(0, 0xFFFF)
                      for _ in range(holes)]
            text = form % tuple(values) if holes else form
        elif r < 0.7:
            text = "%s L%d" % (rng.choice(BRANCHES), max(0, min(count - 1, i + rng.randint(-6, 6))))
        elif r < 0.75:
            text = "JSR L%d" % rng.randint(0, count - 1)
        elif r < 0.8:
            text = rng.choice(["RTS", "RTI", "JMP L%d" % rng.randint(0, count - 1)])
        elif r < 0.85:
            text = "BSET $%02X $%02X" % (rng.randint(0, 255), rng.randint(0, 255))
        elif r < 0.9:
            text = "BRCLR $%02X $%02X L%d" % (rng.randint(0, 255), rng.randint(1, 255), rng.randint(0, count - 1))
        elif r < 0.95:
            text = "FCB " + ",".join("$%02X" % rng.randint(0, 255) for _ in range(rng.randint(1, 8)))
        else:
            text = "FCC '%s'" % "".join(rng.choice("ABCDEFGHIJ klmnop0123") for _ in range(rng.randint(1, 20)))
        lines.append("%s %s" % (label, text))
    if origin < 0xF000 and rng.random() < 0.5:
        lines.append(" ORG $FFFE")
        lines.append(" FDB L0")
    lines.append(" END")
    return "\n".join(lines) + "\n"


def run(program, args, folder):
    p = subprocess.run([program] + args, cwd=folder, capture_output=True)
    asm = ""
    for name in os.listdir(folder):
        if name.endswith(".ASM"):
            with open(os.path.join(folder, name), "rb") as f:
                asm = f.read()
    return p.returncode, p.stdout, p.stderr, asm


def is_top_mend(old_text, new_text):
    old_lines = old_text.decode("latin-1").replace("\r\n", "\n").split("\n")
    new_lines = new_text.decode("latin-1").replace("\r\n", "\n").split("\n")
    i = 0
    while i < min(len(old_lines), len(new_lines)) and old_lines[i] == new_lines[i]:
        i += 1
    old_tail, new_tail = old_lines[i:], new_lines[i:]
    if len(new_tail) > 8 or "\tEND" not in new_tail:
        return False
    body = [l for l in new_tail[:new_tail.index("\tEND")] if "\tEQU\t" not in l]
    data = all("\tFCB\t" in l or "\tFCC\t" in l for l in body)
    # An instruction line, or the FCB line of an instruction with its text
    # as comment.
    instruction = any(l.split("\t")[1:2] and (l.split("\t")[1] not in ("FCB", "FCC", "EQU", "END", "ORG", "")
                                              or (l.split("\t")[1] == "FCB" and "\t\t" in l))
                      for l in old_tail)
    return bool(body) and data and instruction


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    old, new, orvek = (os.path.abspath(a) for a in sys.argv[1:4])
    images = int(sys.argv[4]) if len(sys.argv) > 4 else 3000
    rng = random.Random(int(sys.argv[5]) if len(sys.argv) > 5 else 23)
    work = tempfile.mkdtemp(prefix="tamsil_diff_")
    runs = same = mended = 0
    kinds = {"assembled": 0, "srec": 0, "binary": 0}
    differences = []
    try:
        made = 0
        while made < images:
            kind = ("assembled", "srec", "binary")[made % 3]
            folder = os.path.join(work, "in")
            shutil.rmtree(folder, ignore_errors=True)
            os.mkdir(folder)
            if kind == "assembled":
                with open(os.path.join(folder, "p.asm"), "w") as f:
                    f.write(source(rng))
                if subprocess.run([orvek, "p", "-o"], cwd=folder, capture_output=True).returncode != 0:
                    continue
                os.remove(os.path.join(folder, "p.asm"))
                name = "p.s19"
            elif kind == "srec":
                name = "r.s19"
                with open(os.path.join(folder, name), "w") as f:
                    f.write(srec_file(rng))
            else:
                name = "b.bin"
                size = rng.randint(1, 4096)
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(bytes(rng.randint(0, 255) for _ in range(size)))
            made += 1
            kinds[kind] += 1
            entry = "-s%X" % rng.randint(0, 0xFFFF)
            if kind == "binary":
                origin = "-b%X" % rng.randint(0, 0x10000 - size)
                option_sets = [["-b"], ["-b", "-f"], [origin, "-g"], ["-b", "-v", entry]]
            else:
                option_sets = [[], ["-f"], ["-g"], ["-v"], ["-g", "-v", "-f", entry]]
            for options in option_sets:
                results = []
                for program in (old, new):
                    folder_run = os.path.join(work, "run")
                    shutil.rmtree(folder_run, ignore_errors=True)
                    shutil.copytree(folder, folder_run)
                    results.append(run(program, [name] + options, folder_run))
                runs += 1
                a, b = results
                if a == b:
                    same += 1
                elif a[0] == b[0] and a[2] == b[2] and (a[1] == b[1] or is_top_mend(a[1], b[1])) and \
                        (a[3] == b[3] or is_top_mend(a[3], b[3])):
                    mended += 1
                else:
                    differences.append((kind, name, options, folder, results))
                    kept = os.path.join(work, "diff%d" % len(differences))
                    shutil.copytree(folder, kept)
    finally:
        for d in differences[:5]:
            kind, name, options, _, (a, b) = d
            print("differs: %s %s %s: status %d/%d" % (kind, name, " ".join(options), a[0], b[0]))
        print("images: %d (%s)" % (images, ", ".join("%s %d" % kv for kv in kinds.items())))
        print("runs compared: %d, identical: %d, the $FFFF mend: %d, other differences: %d"
              % (runs, same, mended, runs - same - mended))
        if not differences:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("inputs of the differences kept in", work)
    sys.exit(1 if differences else 0)


if __name__ == "__main__":
    main()

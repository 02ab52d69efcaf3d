#!/usr/bin/env python3
"""Differential run of two orvek binaries on generated sources.

    bench/orvek_differential.py OLD_ORVEK NEW_ORVEK [COUNT] [SEED]

Generates COUNT random sources (classic and extended, with and without
errors, with options drawn from c o l s t x e), runs both binaries on each
in a fresh folder and compares standard output (build date and free-memory
figure masked), the listing, the object file and the exit status. Standard
error is compared apart: the new binary may add warnings there. Sources
avoid what the new binary reports on purpose: lines over 127 characters,
classic references over 16 characters, code past $FFFF and an own-line
label named by a direct operand. The S0 header record that an object
file of -x begins with is taken off both objects before they are compared
(an older build writes none). Prints the figures and the first few
differences; exit status 1 when any of the compared outputs differ.
"""
import multiprocessing
import os
import random
import re
import subprocess
import sys
import tempfile

INH = ("ABA ABX ABY ASLA ASLB ASLD ASRA CBA CLC CLI CLRA CLRB COMA DAA DECA DEX DEY INCA INX INY LSRD MUL "
       "NEGA NOP PSHA PSHX PULA PULY RTI RTS SBA SEC SEI TAB TAP TBA TSX TXS WAI XGDX XGDY").split()
IMM8 = "ADCA ADDA ADDB ANDA BITB CMPA EORB LDAA LDAB ORAA SBCB SUBA".split()
IMM16 = "ADDD CPD CPX CPY LDD LDS LDX LDY SUBD".split()
MEM = "ASL CLR COM DEC INC LSR NEG ROL TST JMP".split()
STO = "STAA STAB STD STS STX STY JSR".split()
BR = "BCC BCS BEQ BGE BHI BLO BMI BNE BPL BRA BRN BSR BVS".split()
DATE = re.compile(rb"Cross assembler Ver1\.00 \([A-Z][a-z]{2} [ 0-9]\d \d{4}\)")
FREE = re.compile(rb"\t\t\t\d+ bytes free")


def number(r, lo, hi):
    v = r.randint(lo, hi)
    return r.choice(["$%X" % v, "%d" % v, "%%%s" % bin(v)[2:]])


def source(seed):
    r = random.Random(seed)
    extended = r.random() < 0.3
    faulty = r.random() < 0.2
    n = r.randint(3, 150)
    names = ["L%d" % i for i in range(n // 3 + 2)]
    if r.random() < 0.3:
        names += ["LONG_NAME_%06d" % i for i in range(3)]   # 16 characters
    out = ["* generated %d" % seed, "ZP%d EQU $%02X" % (seed % 5, r.randint(0, 255)),
           "BIG EQU $%04X" % r.randint(0x100, 0xFFFF)]
    base = r.choice([0x100, 0x2000, 0xE000, 0xF000])
    out.append(" ORG $%04X" % base)
    defined = set()
    for i in range(n):
        label = ""
        if r.random() < 0.3:
            c = r.choice(names)
            if c not in defined:
                defined.add(c)
                label = c
        k = r.random()
        target = r.choice(names)
        if k < 0.15:
            line = r.choice(INH)
        elif k < 0.3:
            line = "%s #%s" % (r.choice(IMM8), number(r, 0, 255))
        elif k < 0.4:
            line = "%s #%s" % (r.choice(IMM16), r.choice([number(r, 0, 65535), target]))
        elif k < 0.5:
            line = "%s %s" % (r.choice(IMM8 + STO), r.choice(["ZP%d" % (seed % 5), "BIG", target, "$%X,X" % r.randint(0, 255),
                                                               "%d,Y" % r.randint(0, 255)]))
        elif k < 0.58:
            line = "%s %s" % (r.choice(MEM), r.choice([target, "BIG", "$%X,X" % r.randint(0, 255)]))
        elif k < 0.68:
            line = "%s %s" % (r.choice(BR), r.choice(["*", "*+2", "*-4"]))
        elif k < 0.72:
            line = "BSET $%02X $%02X" % (r.randint(0, 255), r.randint(0, 255))
        elif k < 0.76:
            line = "BRCLR $%02X,X $%02X *" % (r.randint(0, 255), r.randint(0, 255))
        elif k < 0.82:
            line = "FCB %s" % ",".join(number(r, 0, 255) for _ in range(r.randint(1, 9)))
        elif k < 0.86:
            line = "FDB %s" % ",".join(r.choice([number(r, 0, 65535), target]) for _ in range(r.randint(1, 5)))
        elif k < 0.89:
            line = "FCC /%s/" % "".join(r.choice("ABC xyz 0123") for _ in range(r.randint(0, 20)))
        elif k < 0.91:
            line = "RMB %d" % r.randint(0, 40)
        elif k < 0.94:
            out.append(r.choice(["* comment", "", "*"]))
            continue
        elif k < 0.96:
            line = "NAM prog%d" % i
        else:
            line = "LDAA %s+%d" % (target, r.randint(0, 9))
        if faulty and r.random() < 0.05:
            line = r.choice(["LDAA", "FOO 1", "LDAA #$1FF", "BRA $9000", "LDAA UNDEF", "STAA #1"])
        comment = ""
        if r.random() < 0.2:
            comment = ("  ; " if extended else "  ") + "note %d" % i
        text = "%s %s%s" % (label, line, comment)
        out.append(text[:120])
    for name in names:
        if name not in defined and (not faulty or r.random() < 0.5):
            out.append("%s NOP" % name)
    if r.random() < 0.3:
        out += [" ORG $FFFE", " FDB $%04X" % base]
    if r.random() < 0.8:
        out.append(" END")
    options = [o for o in "colste" if r.random() < 0.15]
    if extended:
        options.append("x")
    ending = "\r\n" if r.random() < 0.1 else "\n"
    return ending.join(out) + ending, ["-" + o for o in options]


def run(binary, folder, text, options):
    with open(os.path.join(folder, "p.asm"), "w") as f:
        f.write(text)
    for name in ("p.lst", "p.s19"):
        if os.path.exists(os.path.join(folder, name)):
            os.remove(os.path.join(folder, name))
    p = subprocess.run([binary, "p.asm"] + options, cwd=folder, capture_output=True, stdin=subprocess.DEVNULL)
    files = {}
    for name in ("p.lst", "p.s19"):
        path = os.path.join(folder, name)
        files[name] = open(path, "rb").read() if os.path.exists(path) else None
    if files["p.s19"] and files["p.s19"].startswith(b"S0"):
        files["p.s19"] = files["p.s19"].split(b"\n", 1)[1]
    return FREE.sub(b"", DATE.sub(b"", p.stdout)), files, p.returncode, p.stderr


def compare(job):
    old, new, seed = job
    text, options = source(seed)
    with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
        ro = run(old, a, text, options)
        rn = run(new, b, text, options)
    same = ro[:3] == rn[:3]
    return seed, same, ro[3] == rn[3], ro[2], options


def main():
    old, new = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 3000
    first = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    with multiprocessing.Pool() as pool:
        results = pool.map(compare, [(old, new, s) for s in range(first, first + count)], chunksize=16)
    differ = [r for r in results if not r[1]]
    errors = sum(1 for r in results if r[3] == 3)
    stderr_differs = sum(1 for r in results if not r[2])
    print("sources %d (with errors, status 3: %d); stdout, listing, object and status differ: %d; "
          "standard error differs: %d" % (len(results), errors, len(differ), stderr_differs))
    for seed, _, _, status, options in differ[:10]:
        print("  differs: seed %d options %s" % (seed, " ".join(options)))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Differential run of two orvek builds on generated sources.

    misc/differential/orvek.py OLD_ORVEK NEW_ORVEK [COUNT] [SEED] [--drawn] [--stderr-apart]

Without --drawn (COUNT default 2000, SEED 24): classic Motorola sources
with instructions of every kind and addressing mode, labels defined before
and after their use, EQU, SET, ORG, RMB, FCB, FDB, FCC, bit instructions,
comments and blank lines; every tenth source also has faulty lines. Each is
assembled with the option sets none, -s, -c, -l -o, -t -s, -z, and -x, -x -s, -x -z on
the sources that assemble without error; then the examples of the tree
(classic: none, -x, -s; extended: -x, -x -s -e).

With --drawn (COUNT default 3000, sources from seed SEED on, default 1, run
in parallel): sources classic and, for about a third, extended, a fifth
with faulty lines, one set of options drawn from c o l s t e (x for the
extended ones) for each. The sources avoid what newer builds report on
purpose: lines over 127 characters, classic references over 16
characters, code past $FFFF and an own-line label named by a direct
operand.

Each run is in a folder of its own for each build; standard output (the
build date and the free-memory figure masked), standard error, the listing,
the object file and the exit status are compared. The S0 header record
that an object file of -x begins with is taken off both objects first (an
older build writes none). --stderr-apart counts standard error apart
instead of as a difference (a newer build may add warnings there). Prints
the figures and the first differences; exit status 1 when any compared
output differs.
"""
import multiprocessing
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
DATE = re.compile(rb"Cross assembler Ver1\.00 \([A-Z][a-z]{2} [ 0-9]\d \d{4}\)")
FREE = re.compile(rb"\t\t\t\d+ bytes free")

# The mnemonics of the option-set sources, by the operands they take.
INHERENT = ("NOP TAP TPA INX DEX CLV SEV CLC SEC CLI SEI SBA CBA TAB TBA DAA ABA TSX INS DES TXS RTS RTI SWI "
            "ABX MUL XGDX ABY DEY INY TSY TYS XGDY FDIV IDIV").split()
BRANCH = "BRA BHI BLS BCC BCS BNE BEQ BVC BVS BPL BMI BGE BLT BGT BLE BSR BRN BHS BLO".split()
ACC = "CMPA CMPB SBCA SBCB ANDA ANDB BITA BITB LDAA LDAB EORA EORB ADCA ADCB ORAA ORAB SUBA SUBB ADDA ADDB".split()
WORD_IMM = "LDD LDS LDX LDY CPD CPX CPY ADDD SUBD".split()
STORE = "STAA STAB STD STS STX STY JSR".split()
RMW = "NEG COM ROR ASR ROL DEC INC TST CLR LSR ASL LSL JMP".split()
ACC_FORMS = ("NEGA NEGB COMA COMB RORA RORB ASRA ASRB ROLA ROLB DECA DECB INCA INCB TSTA TSTB CLRA CLRB LSRA "
             "LSRB ASLA ASLB LSRD ASLD LSLD PSHA PSHB PSHX PSHY PULA PULB PULX PULY").split()

# The mnemonics of the drawn sources.
DRAWN_INH = ("ABA ABX ABY ASLA ASLB ASLD ASRA CBA CLC CLI CLRA CLRB COMA DAA DECA DEX DEY INCA INX INY LSRD "
             "MUL NEGA NOP PSHA PSHX PULA PULY RTI RTS SBA SEC SEI TAB TAP TBA TSX TXS WAI XGDX XGDY").split()
DRAWN_IMM8 = "ADCA ADDA ADDB ANDA BITB CMPA EORB LDAA LDAB ORAA SBCB SUBA".split()
DRAWN_IMM16 = "ADDD CPD CPX CPY LDD LDS LDX LDY SUBD".split()
DRAWN_MEM = "ASL CLR COM DEC INC LSR NEG ROL TST JMP".split()
DRAWN_BR = "BCC BCS BEQ BGE BHI BLO BMI BNE BPL BRA BRN BSR BVS".split()


def number(r, value):
    """A value written in one of the number forms the assembler reads."""
    form = r.randrange(4)
    if form == 0:
        return str(value)
    if form == 1:
        return "$%X" % value
    if form == 2 and value < 256:
        return "%" + bin(value)[2:]
    return "$%04X" % value


def drawn_number(r, lo, hi):
    v = r.randint(lo, hi)
    return r.choice(["$%X" % v, "%d" % v, "%%%s" % bin(v)[2:]])


def option_set_source(r, faulty):
    lines = []
    labels = ["L%d" % i for i in range(r.randrange(5, 40))]
    zero = ["Z%d" % i for i in range(r.randrange(1, 6))]
    defined = []
    lines.append("* generated program")
    for z in zero:
        lines.append("%s EQU %s" % (z, number(r, r.randrange(0, 256))))
    lines.append(" ORG %s" % number(r, r.choice([0x0100, 0x8000, 0xE000, 0x0040])))
    pending = list(labels)
    r.shuffle(pending)
    for _ in range(r.randrange(20, 120)):
        label = ""
        if pending and r.random() < 0.3:
            label = pending.pop()
            defined.append(label)
        target = r.choice(labels)
        near = r.choice(zero)
        kind = r.randrange(16)
        comment = r.choice(["", "", " comment text", "\tcomment", " * star"])
        if kind == 0:
            line = " %s" % r.choice(INHERENT)
        elif kind == 1 and defined:
            line = " %s %s" % (r.choice(BRANCH), defined[-1])
        elif kind == 2:
            op = r.choice(ACC)
            mode = r.randrange(5)
            operand = ["#" + number(r, r.randrange(256)), near, "%d,X" % r.randrange(256), "%d,Y" % r.randrange(256),
                       target][mode]
            line = " %s %s" % (op, operand)
        elif kind == 3:
            line = " %s %s" % (r.choice(WORD_IMM), r.choice(["#" + number(r, r.randrange(65536)), "#" + target, near,
                                                              target, "0,X", "$10,Y"]))
        elif kind == 4:
            line = " %s %s" % (r.choice(STORE), r.choice([near, target, "0,X", "5,Y", number(r, r.randrange(65536))]))
        elif kind == 5:
            line = " %s %s" % (r.choice(RMW), r.choice([target, "0,X", "1,Y", number(r, r.randrange(0x100, 65536))]))
        elif kind == 6:
            line = " %s" % r.choice(ACC_FORMS)
        elif kind == 7:
            line = " FCB %s" % ",".join(number(r, r.randrange(256)) for _ in range(r.randrange(1, 9)))
        elif kind == 8:
            line = " FDB %s" % ",".join(r.choice([number(r, r.randrange(65536)), target])
                                        for _ in range(r.randrange(1, 6)))
        elif kind == 9:
            text = "".join(r.choice("ABCDEFGHIJ klmnop0123:;,") for _ in range(r.randrange(0, 20)))
            line = " FCC /%s/" % text.replace("/", "")
        elif kind == 10:
            line = " RMB %d" % r.randrange(0, 8)
        elif kind == 11:
            line = " %s %s %s" % (r.choice(["BSET", "BCLR"]), r.choice([near, "0,X", "3,Y"]), number(r, r.randrange(256)))
        elif kind == 12 and defined:
            line = " %s %s %s %s" % (r.choice(["BRSET", "BRCLR"]), r.choice([near, "0,X"]),
                                     number(r, r.randrange(256)), defined[-1])
        elif kind == 13:
            lines.append("* a comment line" if r.random() >= 0.5 else "")
            continue
        elif kind == 14:
            line = " LDA%s %s" % (r.choice(["A", " A", "B", " B"]), r.choice(["#1", near, target, "'A", "0,X"]))
        else:
            line = " %s %s" % (r.choice(["LDAA", "STAA", "LDX", "CPX"]),
                               r.choice([target + "+1", target + "-2", near + "*2", "*", "*+3"]))
        lines.append("%s%s%s" % (label, line, comment))
    for label in pending:
        lines.append("%s NOP" % label)
    if r.random() < 0.3:
        lines += ["CNT SET 1", "CNT SET CNT+1", " FCB CNT"]
    if faulty:
        for _ in range(r.randrange(1, 4)):
            lines.insert(r.randrange(1, len(lines)), r.choice([" ZZZ 1", " LDAA #$100", " BRA FARAWAY", "1BAD NOP",
                                                               " LDAA UNDEF", " FCC /x/y", " STAA #1", " JMP #1"]))
    lines.append(" END")
    end = r.choice(["\n", "\r\n"])
    return end.join(lines) + end


def drawn_source(seed):
    """A source and its options, from the seed alone."""
    r = random.Random(seed)
    extended = r.random() < 0.3
    faulty = r.random() < 0.2
    n = r.randint(3, 150)
    names = ["L%d" % i for i in range(n // 3 + 2)]
    if r.random() < 0.3:
        names += ["LONG_NAME_%06d" % i for i in range(3)]   # 16 characters
    zp = "ZP%d" % (seed % 5)
    out = ["* generated %d" % seed, "%s EQU $%02X" % (zp, r.randint(0, 255)), "BIG EQU $%04X" % r.randint(0x100, 0xFFFF)]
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
            line = r.choice(DRAWN_INH)
        elif k < 0.3:
            line = "%s #%s" % (r.choice(DRAWN_IMM8), drawn_number(r, 0, 255))
        elif k < 0.4:
            line = "%s #%s" % (r.choice(DRAWN_IMM16), r.choice([drawn_number(r, 0, 65535), target]))
        elif k < 0.5:
            line = "%s %s" % (r.choice(DRAWN_IMM8 + STORE), r.choice([zp, "BIG", target, "$%X,X" % r.randint(0, 255),
                                                                      "%d,Y" % r.randint(0, 255)]))
        elif k < 0.58:
            line = "%s %s" % (r.choice(DRAWN_MEM), r.choice([target, "BIG", "$%X,X" % r.randint(0, 255)]))
        elif k < 0.68:
            line = "%s %s" % (r.choice(DRAWN_BR), r.choice(["*", "*+2", "*-4"]))
        elif k < 0.72:
            line = "BSET $%02X $%02X" % (r.randint(0, 255), r.randint(0, 255))
        elif k < 0.76:
            line = "BRCLR $%02X,X $%02X *" % (r.randint(0, 255), r.randint(0, 255))
        elif k < 0.82:
            line = "FCB %s" % ",".join(drawn_number(r, 0, 255) for _ in range(r.randint(1, 9)))
        elif k < 0.86:
            line = "FDB %s" % ",".join(r.choice([drawn_number(r, 0, 65535), target]) for _ in range(r.randint(1, 5)))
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
        comment = ("  ; " if extended else "  ") + "note %d" % i if r.random() < 0.2 else ""
        out.append(("%s %s%s" % (label, line, comment))[:120])
    for name in names:
        if name not in defined and (not faulty or r.random() < 0.5):
            out.append("%s NOP" % name)
    if r.random() < 0.3:
        out += [" ORG $FFFE", " FDB $%04X" % base]
    if r.random() < 0.8:
        out.append(" END")
    options = ["-" + o for o in "colste" if r.random() < 0.15]
    if extended:
        options.append("-x")
    ending = "\r\n" if r.random() < 0.1 else "\n"
    return ending.join(out) + ending, options


def run(binary, folder, name, options):
    """The outputs of one run: standard output masked, standard error, the
    status and the bytes of the listing and the object (None: not written)."""
    p = subprocess.run([binary, name] + options, cwd=folder, capture_output=True, stdin=subprocess.DEVNULL,
                       timeout=60)
    outputs = {"stdout": FREE.sub(b"", DATE.sub(b"", p.stdout)), "stderr": p.stderr, "status": p.returncode}
    stem = name.rsplit(".", 1)[0]
    for ext in (".s19", ".lst"):
        path = os.path.join(folder, stem + ext)
        outputs[ext] = None
        if os.path.exists(path):
            with open(path, "rb") as f:
                outputs[ext] = f.read()
            os.remove(path)
        if ext == ".s19" and outputs[ext] and outputs[ext].startswith(b"S0"):
            outputs[ext] = outputs[ext].split(b"\n", 1)[1]
    return outputs


def compare(old, new, folder, name, options):
    """The keys whose outputs differ, and the old build's outputs."""
    with tempfile.TemporaryDirectory() as top:
        a, b = os.path.join(top, "old"), os.path.join(top, "new")
        for copy in (a, b):
            shutil.copytree(folder, copy)
        ro, rn = run(old, a, name, options), run(new, b, name, options)
    return [key for key in ro if ro[key] != rn[key]], ro


def option_set_jobs(count, seed):
    """The generated sources with their option sets, then the examples."""
    r = random.Random(seed)
    work = tempfile.mkdtemp()
    try:
        for i in range(count):
            name = "p%d.asm" % i
            with open(os.path.join(work, name), "w", newline="") as f:
                f.write(option_set_source(r, i % 10 == 9))
            yield work, name, [[], ["-s"], ["-c"], ["-l", "-o"], ["-t", "-s"], ["-z"]], [["-x"], ["-x", "-s"], ["-x", "-z"]]
            os.remove(os.path.join(work, name))
        for sub, sets in (("examples", [[], ["-x"], ["-s"]]), ("examples/extended", [["-x"], ["-x", "-s", "-e"]])):
            for entry in sorted(os.listdir(os.path.join(ROOT, sub))):
                if entry.endswith(".asm"):
                    yield os.path.join(ROOT, sub), entry, sets, []
    finally:
        shutil.rmtree(work, ignore_errors=True)


def drawn_job(job):
    old, new, seed = job
    text, options = drawn_source(seed)
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "p.asm"), "w", newline="") as f:
            f.write(text)
        differing, outputs = compare(old, new, folder, "p.asm", options)
    return "seed %d options %s" % (seed, " ".join(options)), differing, outputs["status"]


def main(argv):
    flags = [a for a in argv[1:] if a.startswith("--")]
    args = [a for a in argv[1:] if not a.startswith("--")]
    if len(args) < 2 or set(flags) - {"--drawn", "--stderr-apart"}:
        raise SystemExit(__doc__)
    old, new = os.path.abspath(args[0]), os.path.abspath(args[1])
    drawn = "--drawn" in flags
    count = int(args[2]) if len(args) > 2 else (3000 if drawn else 2000)
    seed = int(args[3]) if len(args) > 3 else (1 if drawn else 24)
    results = []   # (what ran, the keys that differ, the old build's status)
    if drawn:
        with multiprocessing.Pool() as pool:
            results = pool.map(drawn_job, [(old, new, s) for s in range(seed, seed + count)], chunksize=16)
    else:
        for folder, name, sets, clean_sets in option_set_jobs(count, seed):
            first = None
            for options in sets + clean_sets:
                if options in clean_sets and first != 0:
                    break
                differing, outputs = compare(old, new, folder, name, options)
                first = outputs["status"] if first is None else first
                results.append(("%s %s" % (name, " ".join(options)), differing, outputs["status"]))
    apart = "--stderr-apart" in flags
    differ = [r for r in results if [k for k in r[1] if not (apart and k == "stderr")]]
    stderr_only = sum(1 for r in results if r[1] == ["stderr"])
    print("%d runs compared (with errors, status 3: %d); differences: %d%s"
          % (len(results), sum(1 for r in results if r[2] == 3), len(differ),
             "; standard error alone differs: %d" % stderr_only if apart else ""))
    for what, keys, _ in differ[:20]:
        print("  differs: %s: %s" % (what, ", ".join(keys)))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

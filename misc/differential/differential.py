#!/usr/bin/env python3
"""Differential run of two orvek builds on generated sources.

    python3 misc/differential/differential.py OLD_ORVEK NEW_ORVEK [COUNT] [SEED]

Generates COUNT (default 2000) classic Motorola sources: instructions of
every kind and addressing mode, labels defined before and after their use,
EQU, SET, ORG, RMB, FCB, FDB, FCC, bit instructions, comments and blank
lines; every tenth source also has faulty lines. Each is assembled by both
builds with several option sets (none, -s, -c, -l, -t, and -x, -x -s on the
sources that assemble without error), and standard output (the build date
and the free-memory figure masked), standard error, the listing, the object
file and the exit status are compared; the S0 header record that an
object file of -x begins with is taken off both objects first (an older
build writes none). Prints the number of runs compared and every
difference; exits 1 when there is one.
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

INHERENT = "NOP TAP TPA INX DEX CLV SEV CLC SEC CLI SEI SBA CBA TAB TBA DAA ABA TSX INS DES TXS RTS RTI SWI ABX MUL XGDX ABY DEY INY TSY TYS XGDY FDIV IDIV".split()
BRANCH = "BRA BHI BLS BCC BCS BNE BEQ BVC BVS BPL BMI BGE BLT BGT BLE BSR BRN BHS BLO".split()
ACC = "CMPA CMPB SBCA SBCB ANDA ANDB BITA BITB LDAA LDAB EORA EORB ADCA ADCB ORAA ORAB SUBA SUBB ADDA ADDB".split()
WORD_IMM = "LDD LDS LDX LDY CPD CPX CPY ADDD SUBD".split()
STORE = "STAA STAB STD STS STX STY JSR".split()
RMW = "NEG COM ROR ASR ROL DEC INC TST CLR LSR ASL LSL JMP".split()
ACC_FORMS = "NEGA NEGB COMA COMB RORA RORB ASRA ASRB ROLA ROLB DECA DECB INCA INCB TSTA TSTB CLRA CLRB LSRA LSRB ASLA ASLB LSRD ASLD LSLD PSHA PSHB PSHX PSHY PULA PULB PULX PULY".split()


def number(r, value):
    form = r.randrange(4)
    if form == 0:
        return str(value)
    if form == 1:
        return "$%X" % value
    if form == 2 and value < 256:
        return "%" + bin(value)[2:]
    return "$%04X" % value


def source(r, faulty):
    lines = []
    labels = ["L%d" % i for i in range(r.randrange(5, 40))]
    zero = ["Z%d" % i for i in range(r.randrange(1, 6))]
    defined = []
    lines.append("* generated program")
    for i, z in enumerate(zero):
        lines.append("%s EQU %s" % (z, number(r, r.randrange(0, 256))))
    lines.append(" ORG %s" % number(r, r.choice([0x0100, 0x8000, 0xE000, 0x0040])))
    pending = list(labels)
    r.shuffle(pending)
    count = r.randrange(20, 120)
    for n in range(count):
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
            operand = ["#" + number(r, r.randrange(256)), near, "%d,X" % r.randrange(256), "%d,Y" % r.randrange(256), target][mode]
            line = " %s %s" % (op, operand)
        elif kind == 3:
            line = " %s %s" % (r.choice(WORD_IMM), r.choice(["#" + number(r, r.randrange(65536)), "#" + target, near, target, "0,X", "$10,Y"]))
        elif kind == 4:
            line = " %s %s" % (r.choice(STORE), r.choice([near, target, "0,X", "5,Y", number(r, r.randrange(65536))]))
        elif kind == 5:
            line = " %s %s" % (r.choice(RMW), r.choice([target, "0,X", "1,Y", number(r, r.randrange(0x100, 65536))]))
        elif kind == 6:
            line = " %s" % r.choice(ACC_FORMS)
        elif kind == 7:
            items = ",".join(number(r, r.randrange(256)) for _ in range(r.randrange(1, 9)))
            line = " FCB %s" % items
        elif kind == 8:
            items = ",".join(r.choice([number(r, r.randrange(65536)), target]) for _ in range(r.randrange(1, 6)))
            line = " FDB %s" % items
        elif kind == 9:
            text = "".join(r.choice("ABCDEFGHIJ klmnop0123:;,") for _ in range(r.randrange(0, 20)))
            line = " FCC /%s/" % text.replace("/", "")
        elif kind == 10:
            line = " RMB %d" % r.randrange(0, 8)
        elif kind == 11:
            line = " %s %s %s" % (r.choice(["BSET", "BCLR"]), r.choice([near, "0,X", "3,Y"]), number(r, r.randrange(256)))
        elif kind == 12 and defined:
            line = " %s %s %s %s" % (r.choice(["BRSET", "BRCLR"]), r.choice([near, "0,X"]), number(r, r.randrange(256)), defined[-1])
        elif kind == 13:
            line = "* a comment line"
            label = ""
            if r.random() < 0.5:
                line = ""
        elif kind == 14:
            line = " LDA%s %s" % (r.choice(["A", " A", "B", " B"]), r.choice(["#1", near, target, "'A", "0,X"]))
        else:
            line = " %s %s" % (r.choice(["LDAA", "STAA", "LDX", "CPX"]), r.choice([target + "+1", target + "-2", near + "*2", "*", "*+3"]))
        if line.startswith("*") or not line:
            lines.append(line)
            continue
        lines.append("%s%s%s" % (label, line, comment))
    for label in pending:
        lines.append("%s NOP" % label)
    if r.random() < 0.3:
        lines.append("CNT SET 1")
        lines.append("CNT SET CNT+1")
        lines.append(" FCB CNT")
    if faulty:
        for _ in range(r.randrange(1, 4)):
            lines.insert(r.randrange(1, len(lines)), r.choice([" ZZZ 1", " LDAA #$100", " BRA FARAWAY", "1BAD NOP", " LDAA UNDEF", " FCC /x/y", " STAA #1", " JMP #1"]))
    lines.append(" END")
    end = r.choice(["\n", "\r\n"])
    return end.join(lines) + end


def mask(text):
    text = re.sub(r"Cross assembler Ver1\.00 \([A-Z][a-z]{2} [ 0-9]\d \d{4}\)", "Cross assembler Ver1.00 (DATE)", text)
    return re.sub(r"\t\t\t\d+ bytes free", "\t\t\tN bytes free", text)


def run(binary, folder, name, options):
    p = subprocess.run([binary, name] + options, cwd=folder, capture_output=True, timeout=60)
    outputs = {"stdout": mask(p.stdout.decode("latin-1")), "stderr": p.stderr.decode("latin-1"), "status": p.returncode}
    stem = name.rsplit(".", 1)[0]
    for ext in (".s19", ".lst"):
        path = os.path.join(folder, stem + ext)
        outputs[ext] = open(path, "rb").read() if os.path.exists(path) else None
        if ext == ".s19" and outputs[ext] and outputs[ext].startswith(b"S0"):
            outputs[ext] = outputs[ext].split(b"\n", 1)[1]
        if os.path.exists(path):
            os.remove(path)
    return outputs


def compare(old, new, folder, name, options, differences):
    a = run(old, folder, name, options)
    b = run(new, folder, name, options)
    for key in a:
        if a[key] != b[key]:
            differences.append("%s %s: %s differs" % (name, " ".join(options), key))
    return a


def main():
    old, new = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
    r = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 24)
    differences = []
    runs = 0
    work = tempfile.mkdtemp()
    try:
        for i in range(count):
            name = "p%d.asm" % i
            with open(os.path.join(work, name), "w", newline="") as f:
                f.write(source(r, i % 10 == 9))
            first = compare(old, new, work, name, [], differences)
            runs += 1
            for options in (["-s"], ["-c"], ["-l", "-o"], ["-t", "-s"]):
                compare(old, new, work, name, options, differences)
                runs += 1
            if first["status"] == 0:
                for options in (["-x"], ["-x", "-s"]):
                    compare(old, new, work, name, options, differences)
                    runs += 1
            os.remove(os.path.join(work, name))
        # The examples of the tree, classic and extended.
        root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
        for folder, options in (("examples", [[], ["-x"], ["-s"]]), ("examples/extended", [["-x"], ["-x", "-s", "-e"]])):
            for entry in sorted(os.listdir(os.path.join(root, folder))):
                if not entry.endswith(".asm"):
                    continue
                copy = os.path.join(work, "ex")
                shutil.rmtree(copy, ignore_errors=True)
                shutil.copytree(os.path.join(root, folder), copy)
                for o in options:
                    compare(old, new, copy, entry, o, differences)
                    runs += 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d runs compared, %d differences" % (runs, len(differences)))
    for d in differences[:50]:
        print("  " + d)
    sys.exit(1 if differences else 0)


if __name__ == "__main__":
    main()

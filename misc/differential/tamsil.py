#!/usr/bin/env python3
"""Differential run of two tamsil builds on generated images.

    misc/differential/tamsil.py OLD_TAMSIL NEW_TAMSIL [COUNT] [SEED]
                                [--orvek=ORVEK] [--kinds=K,K...] [--stderr-apart]

Makes COUNT images (default 3000; each from SEED, default 23, and its
number alone), the kinds taken in turn:
- stretches: S1 files of one to six stretches of random bytes at usual or
  random origins, sometimes a reset vector; one option set drawn from none,
  -g, -v, -g -v, -f, -sE000 and -b.
- flow: S-record files of pieces rich in jumps, calls, loads and text,
  some reaching the vectors, or raw binaries (-b, -bADDR); -f -g -v each
  with a chance of 0.4, up to two -s entries, and the shipped hc11.info
  (-i) for a fifth.
- records: random S1 records, some near the vectors; the option sets none,
  -f, -g, -v and -g -v -f -sADDR.
- binary: random raw binaries; -b, -b -f, -bADDR -g and -b -v -sADDR.
- assembled (only with --orvek): orvek sources of random instructions, data
  and labels, assembled by ORVEK; the option sets of records.
No image holds a fault that a newer build treats otherwise on purpose:
every image loads a byte, no record runs past $FFFF. There is no -x and no
-a (those have no older output to compare with).

Each run is in a fresh folder for each build; the status, standard output,
standard error and the .ASM file are compared (--stderr-apart: standard
error counted apart, a newer build may add warnings). One difference is
expected and counted apart: an instruction at the top of memory whose
operand bytes would lie past $FFFF is written as the data of its loaded
bytes (see is_top_mend). Prints the figures and the first differences, and
keeps the inputs of the differences; exit status 1 when any differ.
Only the standard library is used.
"""
import multiprocessing
import os
import random
import shutil
import subprocess
import sys
import tempfile

INFO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "share", "tamsil", "hc11.info")
# Opcodes that pass control or load a register, for the flow images.
FLOW = [0x7E, 0xBD, 0xCE, 0xCC, 0xB6, 0x20, 0x26, 0x39, 0x3B, 0x18, 0x1A, 0xCD, 0x12, 0x96, 0x8D, 0x86, 0x81]
STRETCH_OPTIONS = [[], ["-g"], ["-v"], ["-g", "-v"], ["-f"], ["-sE000"], ["-b"]]


def srecord(address, data):
    body = bytes([len(data) + 3, address >> 8, address & 0xFF]) + bytes(data)
    return "S1" + body.hex().upper() + "%02X" % (~sum(body) & 0xFF)


def write(folder, name, text):
    with open(os.path.join(folder, name), "w", newline="") as f:
        f.write(text)


def stretches(rng, folder):
    lines = []
    for _ in range(rng.randint(1, 6)):
        base = rng.choice([0, 0x100, 0x2000, 0x8000, 0xE000, 0xF000, rng.randrange(0x10000)])
        data = [rng.randrange(256) for _ in range(rng.randint(1, 600))][:0x10000 - base]
        for i in range(0, len(data), 32):
            lines.append(srecord(base + i, data[i:i + 32]))
    if rng.random() < 0.3:
        lines.append(srecord(0xFFFE, [0xE0, 0x00]))
    write(folder, "p.s19", "\r\n".join(lines) + "\r\nS9030000FC\r\n")
    return [["p.s19"] + rng.choice(STRETCH_OPTIONS)]


def flow_pieces(rng):
    pieces = []
    for _ in range(rng.randint(1, 4)):
        size = rng.randint(1, 400)
        base = rng.choice([0x0000, 0x0040, 0x1000, 0x8000, 0xE000, 0x10000 - size, rng.randrange(0x10000 - size)])
        data = []
        while len(data) < size:
            kind = rng.random()
            if kind < 0.1:
                data += list(rng.choice([b"\r\nHello, world\r\n\0", b"READY>", b"Don't", b"ab", b"\\path\\"]))
            elif kind < 0.15:
                data += [rng.choice([0, 0xFF])] * rng.randint(1, 20)
            else:
                data.append(rng.choice(FLOW) if rng.random() < 0.4 else rng.randrange(256))
        data = data[:size]
        for i in range(len(data) - 2):
            if data[i] in (0x7E, 0xBD, 0xCE) and rng.random() < 0.7:
                t = base + rng.randrange(size)
                data[i + 1], data[i + 2] = (t >> 8) & 0xFF, t & 0xFF
        pieces.append((base, data))
    return pieces


def write_image(rng, folder):
    """A flow image in folder: its name on the command line and the -b
    option it needs (none for S-records)."""
    pieces = flow_pieces(rng)
    if rng.random() < 0.2:
        data = bytes(pieces[0][1])
        with open(os.path.join(folder, "img.bin"), "wb") as f:
            f.write(data)
        return "img.bin", ["-b"] if rng.random() < 0.5 else ["-b%X" % min(pieces[0][0], 0x10000 - len(data))]
    lines = []
    for base, data in pieces:
        for i in range(0, len(data), rng.choice([8, 16, 32])):
            lines.append(srecord((base + i) & 0xFFFF, data[i:i + 32] if (base + i) <= 0xFFFF else []))
    if rng.random() < 0.9:
        lines.append("S9030000FC")
    write(folder, "img.s19", ("\r\n" if rng.random() < 0.5 else "\n").join(lines) + "\n")
    return "img", []


def arguments(rng, name, binary, options, most_starts, info_chance):
    """The command line of a run: each option with a chance of 0.4, up to
    most_starts -s addresses, and the shipped info file by info_chance."""
    args = [name] + binary
    for option in options:
        if rng.random() < 0.4:
            args.append(option)
    for _ in range(rng.randint(0, most_starts)):
        args.append("-s%X" % rng.randrange(0x10000))
    if rng.random() < info_chance:
        args.append("-i" + INFO)
    return args


def flow(rng, folder):
    name, binary = write_image(rng, folder)
    return [arguments(rng, name, binary, ["-f", "-g", "-v"], 2, 0.2)]


def record_option_sets(rng, name):
    return [[name], [name, "-f"], [name, "-g"], [name, "-v"], [name, "-g", "-v", "-f", "-s%X" % rng.randint(0, 0xFFFF)]]


def records(rng, folder):
    lines = []
    for _ in range(rng.randint(1, 12)):
        length = rng.randint(1, 32)
        if rng.random() < 0.2:
            address = 0x10000 - length - rng.randint(0, 8)   # near the vectors
        else:
            address = rng.randint(0, 0x10000 - length)
        lines.append(srecord(address, [rng.randint(0, 255) for _ in range(length)]))
    end = "\r\n" if rng.random() < 0.5 else "\n"
    write(folder, "r.s19", end.join(lines) + end + "S9030000FC" + end)
    return record_option_sets(rng, "r.s19")


def binary(rng, folder):
    size = rng.randint(1, 4096)
    with open(os.path.join(folder, "b.bin"), "wb") as f:
        f.write(bytes(rng.randint(0, 255) for _ in range(size)))
    entry = "-s%X" % rng.randint(0, 0xFFFF)
    return [["b.bin", "-b"], ["b.bin", "-b", "-f"], ["b.bin", "-b%X" % rng.randint(0, 0x10000 - size), "-g"],
            ["b.bin", "-b", "-v", entry]]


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
        lines += [" ORG $FFFE", " FDB L0"]
    lines.append(" END")
    return "\n".join(lines) + "\n"


def assembled(rng, folder, orvek):
    """The image of the first source orvek assembles without error (most
    name a label that is not there), or None after 1000 tries."""
    for _ in range(1000):
        write(folder, "p.asm", source(rng))
        if subprocess.run([orvek, "p", "-o"], cwd=folder, capture_output=True).returncode == 0:
            os.remove(os.path.join(folder, "p.asm"))
            return record_option_sets(rng, "p.s19")
    return None


KINDS = {"stretches": stretches, "flow": flow, "records": records, "binary": binary, "assembled": assembled}


def run(program, args, folder):
    p = subprocess.run([program] + args, cwd=folder, capture_output=True, stdin=subprocess.DEVNULL, timeout=60)
    asm = b""
    for name in os.listdir(folder):
        if name.endswith(".ASM"):
            with open(os.path.join(folder, name), "rb") as f:
                asm = f.read()
    return p.returncode, p.stdout, p.stderr, asm


def is_top_mend(old_text, new_text):
    """Whether two texts differ only in that the new one writes the data of
    its loaded bytes where the old one had an instruction at the top of
    memory: the difference lies in the last lines of the body only, the new
    text has nothing but FCB and FCC lines there, and the old an instruction
    (or the FCB line of one, with its text as comment)."""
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
    instruction = any(l.split("\t")[1:2] and (l.split("\t")[1] not in ("FCB", "FCC", "EQU", "END", "ORG", "")
                                              or (l.split("\t")[1] == "FCB" and "\t\t" in l))
                      for l in old_tail)
    return bool(body) and data and instruction


def verdict(a, b, stderr_apart):
    """same, mend (the $FFFF mend alone), stderr (standard error alone, when
    counted apart) or differs."""
    if a == b:
        return "same"
    if a[0] != b[0]:
        return "differs"
    out = a[1] == b[1] or is_top_mend(a[1], b[1])
    asm = a[3] == b[3] or is_top_mend(a[3], b[3])
    if not (out and asm):
        return "differs"
    if a[2] != b[2]:
        return "stderr" if stderr_apart else "differs"
    return "mend"


def job(task):
    """All runs of one image: its kind, (verdict, arguments) for each option
    set, and the folder its input was kept in when any run differed."""
    old, new, orvek, kind, seed, n, work, stderr_apart = task
    rng = random.Random(seed * 1000003 + n)
    top = tempfile.mkdtemp(dir=work)
    folder = os.path.join(top, "in")
    os.mkdir(folder)
    option_sets = KINDS[kind](rng, folder, orvek) if kind == "assembled" else KINDS[kind](rng, folder)
    runs = []
    for args in option_sets or []:
        results = []
        for program in (old, new):
            run_folder = os.path.join(top, "run")
            shutil.rmtree(run_folder, ignore_errors=True)
            shutil.copytree(folder, run_folder)
            results.append(run(program, args, run_folder))
        runs.append((verdict(results[0], results[1], stderr_apart), " ".join(args)))
    kept = None
    if any(v == "differs" for v, _ in runs):
        kept = folder
        shutil.rmtree(os.path.join(top, "run"), ignore_errors=True)
    else:
        shutil.rmtree(top, ignore_errors=True)
    return kind, option_sets is not None, runs, kept


def main(argv):
    options = dict(a[2:].split("=", 1) if "=" in a else (a[2:], "") for a in argv[1:] if a.startswith("--"))
    args = [a for a in argv[1:] if not a.startswith("--")]
    if len(args) < 2 or set(options) - {"orvek", "kinds", "stderr-apart"}:
        raise SystemExit(__doc__)
    old, new = os.path.abspath(args[0]), os.path.abspath(args[1])
    count = int(args[2]) if len(args) > 2 else 3000
    seed = int(args[3]) if len(args) > 3 else 23
    orvek = os.path.abspath(options["orvek"]) if options.get("orvek") else None
    kinds = options["kinds"].split(",") if options.get("kinds") else \
        [k for k in KINDS if k != "assembled" or orvek]
    if set(kinds) - set(KINDS) or ("assembled" in kinds and not orvek):
        raise SystemExit("kinds are %s; assembled needs --orvek" % ", ".join(KINDS))
    work = tempfile.mkdtemp(prefix="tamsil_diff_")
    tasks = [(old, new, orvek, kinds[n % len(kinds)], seed, n, work, "stderr-apart" in options) for n in range(count)]
    with multiprocessing.Pool() as pool:
        images = pool.map(job, tasks, chunksize=8)
    figures = {k: [0, 0] for k in kinds}   # images, runs
    verdicts = {"same": 0, "mend": 0, "stderr": 0, "differs": 0}
    differing = []
    for kind, made, runs, kept in images:
        figures[kind][0] += made
        figures[kind][1] += len(runs)
        for v, what in runs:
            verdicts[v] += 1
            if v == "differs":
                differing.append("%s %s (input in %s)" % (kind, what, kept))
    print("images: %d (%s)" % (sum(f[0] for f in figures.values()),
                               ", ".join("%s %d in %d runs" % (k, f[0], f[1]) for k, f in figures.items())))
    print("runs compared: %d, identical: %d, the $FFFF mend: %d,%s other differences: %d"
          % (sum(verdicts.values()), verdicts["same"], verdicts["mend"],
             " standard error alone: %d," % verdicts["stderr"] if "stderr-apart" in options else "",
             verdicts["differs"]))
    for d in differing[:10]:
        print("  differs:", d)
    if not differing:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Differential run of two tamsil builds without -x.

    misc/differential.py OLD_TAMSIL NEW_TAMSIL [COUNT] [SEED]

Generates COUNT images (default 3000): S-record files of random pieces
rich in jumps, calls, loads and text, some reaching the vectors at the top,
and raw binaries; runs both programs on each with a random choice of the
options -f -g -v -b -s and -i (the shipped hc11.info), and compares the
standard output, the standard error, the .ASM file and the exit status.
Prints the number of runs and of differences, and the first differences.
Only the standard library is used; the images depend on SEED only.
"""
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
INFO = os.path.join(HERE, "..", "share", "tamsil", "hc11.info")
FLOW = [0x7E, 0xBD, 0xCE, 0xCC, 0xB6, 0x20, 0x26, 0x39, 0x3B, 0x18, 0x1A, 0xCD, 0x12, 0x96, 0x8D, 0x86, 0x81]


def srecord(address, data):
    body = bytes([len(data) + 3, address >> 8, address & 0xFF]) + bytes(data)
    return "S1" + body.hex().upper() + "%02X" % (~sum(body) & 0xFF)


def image(rng):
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
    pieces = image(rng)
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
    with open(os.path.join(folder, "img.s19"), "w", newline="") as f:
        f.write(("\r\n" if rng.random() < 0.5 else "\n").join(lines) + "\n")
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


def run(program, args, folder):
    p = subprocess.run([program] + args, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    asm = os.path.join(folder, "img.ASM")
    text = b""
    if os.path.exists(asm):
        with open(asm, "rb") as f:
            text = f.read()
        os.remove(asm)
    return p.returncode, p.stdout, p.stderr, text


def main():
    old, new = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 3000
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 26)
    differences = []
    with tempfile.TemporaryDirectory() as top:
        a, b = os.path.join(top, "old"), os.path.join(top, "new")
        os.mkdir(a)
        os.mkdir(b)
        for n in range(count):
            state = rng.getstate()
            name, binary = write_image(rng, a)
            rng.setstate(state)
            write_image(rng, b)
            args = arguments(rng, name, binary, ["-f", "-g", "-v"], 2, 0.2)
            if run(old, args, a) != run(new, args, b):
                differences.append(" ".join(args))
    print("%d runs, %d differences" % (count, len(differences)))
    for d in differences[:10]:
        print("  differs:", d)
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())

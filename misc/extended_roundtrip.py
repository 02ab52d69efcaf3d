#!/usr/bin/env python3
"""Round trips of tamsil -x over generated images.

    misc/extended_roundtrip.py TAMSIL ORVEK [COUNT] [SEED]

Generates COUNT images (default 1000) as the flow images of
misc/differential/tamsil.py, runs TAMSIL on each with a random choice of
-g -v -a -s and -i (the shipped hc11.info), once classically and once with -x, assembles the classic
source with ORVEK and the extended one with ORVEK -x, and compares the
bytes both load.  Prints the number of images and of failures (an
extended source with errors, or other bytes), and the first failures.
"""
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "differential"))
import tamsil as differential  # noqa: E402


def loaded(path):
    memory = {}
    with open(path) as f:
        for line in f:
            if not line.startswith("S1"):
                continue
            count, address = int(line[2:4], 16), int(line[4:8], 16)
            for i in range(count - 3):
                memory[(address + i) & 0xFFFF] = line[8 + 2 * i:10 + 2 * i]
    return memory


def main():
    tamsil, orvek = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 26)
    failures, checked = [], 0
    for _ in range(count):
        with tempfile.TemporaryDirectory() as folder:
            name, binary = differential.write_image(rng, folder)
            args = differential.arguments(rng, name, binary, ["-g", "-v", "-a"], 3, 0.3)
            run = lambda a: subprocess.run(a, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            classic = run([tamsil] + args)
            if classic.returncode != 0:
                continue
            extended = run([tamsil] + args + ["-x"])
            for text, source in ((classic.stdout, "c.asm"), (extended.stdout, "x.asm")):
                with open(os.path.join(folder, source), "wb") as f:
                    f.write(text)
            first = run([orvek, "c.asm", "-o"])
            if first.returncode != 0:
                continue
            checked += 1
            second = run([orvek, "x.asm", "-x", "-o"])
            if extended.returncode != 0 or second.returncode != 0 or \
                    loaded(os.path.join(folder, "c.s19")) != loaded(os.path.join(folder, "x.s19")):
                failures.append(" ".join(args))
    print("%d images, %d failures" % (checked, len(failures)))
    for f in failures[:10]:
        print("  fails:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

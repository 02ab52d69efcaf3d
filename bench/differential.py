#!/usr/bin/env python3
"""Differential of two tamsil builds on generated S-record images.

    bench/differential.py REFERENCE_TAMSIL NEW_TAMSIL [IMAGES]

Writes IMAGES (default 3000) S-record files of S1 records and an S9 end
record: one to six stretches of random bytes at random or usual origins
($0000, $0100, $2000, $8000, $E000, $F000), sometimes a reset vector; a
stretch ends at $FFFF at the latest, so that no record wraps to $0000 (a
wrapped record is loaded differently on purpose now).  Each goes through
both programs with one option set drawn from none, -g, -v, -g -v, -f,
-sE000 and -b (no -a: the new option has no older output to compare with),
and the standard output, the .ASM file and the exit status of both runs are
compared.  One difference is expected and counted apart: an instruction at
the top of memory whose operand bytes would lie past $FFFF is now data of
its loaded bytes (decided as in misc/differential/tamsil_diff.py).  Prints
how many agreed and the seeds and options of those that did not.  Only the
standard library is used; the images depend on the seed only.
"""
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "misc", "differential"))
from tamsil_diff import is_top_mend  # noqa: E402

OPTION_SETS = [[], ["-g"], ["-v"], ["-g", "-v"], ["-f"], ["-sE000"], ["-b"]]


def srecord(address, data):
    body = [len(data) + 3, address >> 8, address & 0xFF] + data
    return "S1" + "".join("%02X" % b for b in body) + "%02X" % (~sum(body) & 0xFF)


def image(seed):
    r = random.Random(seed)
    lines = []
    for _ in range(r.randint(1, 6)):
        base = r.choice([0, 0x100, 0x2000, 0x8000, 0xE000, 0xF000, r.randrange(0x10000)])
        data = [r.randrange(256) for _ in range(r.randint(1, 600))][:0x10000 - base]
        for i in range(0, len(data), 32):
            lines.append(srecord(base + i, data[i:i + 32]))
    if r.random() < 0.3:
        lines.append(srecord(0xFFFE, [0xE0, 0x00]))
    return "\r\n".join(lines) + "\r\nS9030000FC\r\n", r.choice(OPTION_SETS)


def run(program, options, folder):
    asm = os.path.join(folder, "p.ASM")
    if os.path.exists(asm):
        os.remove(asm)
    p = subprocess.run([program, "p.s19"] + options, cwd=folder, capture_output=True)
    written = open(asm, "rb").read() if os.path.exists(asm) else None
    return p.returncode, p.stdout, written


def main(argv):
    if len(argv) < 3:
        raise SystemExit(__doc__)
    reference, new = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    count = int(argv[3]) if len(argv) > 3 else 3000
    differing = []
    mended = 0
    with tempfile.TemporaryDirectory() as folder:
        for seed in range(count):
            text, options = image(seed)
            with open(os.path.join(folder, "p.s19"), "w", newline="") as f:
                f.write(text)
            old, now = run(reference, options, folder), run(new, options, folder)
            if old == now:
                continue
            if old[0] == now[0] and (old[1] == now[1] or is_top_mend(old[1], now[1])) and \
                    (old[2] == now[2] or is_top_mend(old[2] or b"", now[2] or b"")):
                mended += 1
            else:
                differing.append((seed, " ".join(options)))
    print("%d of %d images: same standard output, .ASM and exit status; %d differ only by the $FFFF mend"
          % (count - len(differing) - mended, count, mended))
    for seed, options in differing[:20]:
        print("  differs: seed %d, options '%s'" % (seed, options))
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

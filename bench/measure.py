#!/usr/bin/env python3
"""Times orvek, tamsil and the binutils reference tools on the generated
inputs and prints the result table with the goals.

    measure.py DATA_DIR ORVEK TAMSIL [RUNS]

DATA_DIR must hold a.asm/a.s, b.asm and c.s19 (see run.sh); the empty
source and image of the start-up rows are written there.  Each command is
run once to warm the file cache and check its exit status, then RUNS times
(default 9), the runs of all commands interleaved round by round.  The table
shows the median wall time, the median CPU time (user+sys) and the peak
resident set size, measured in two extra runs under GNU time (or a small
wait4 helper when GNU time is missing), so that the figure is the program's
own and not that of the forked python.
Standard library only.
"""
import os
import shutil
import statistics
import subprocess
import sys
import time


def run_once(argv, stdout_path):
    """Runs argv once in the current folder; returns (seconds, exit status).
    posix_spawn keeps the launch cost small and equal for every program."""
    fd = os.open(stdout_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        acts = [(os.POSIX_SPAWN_DUP2, fd, 1), (os.POSIX_SPAWN_DUP2, fd, 2),
                (os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0)]
        t0 = time.perf_counter()
        pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=acts)
        _, status, ru = os.wait4(pid, 0)
        t1 = time.perf_counter()
    finally:
        os.close(fd)
    run_once.cpu = ru.ru_utime + ru.ru_stime
    return t1 - t0, os.waitstatus_to_exitcode(status)


HELPER = r"""
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
int main(int argc, char **argv) {
    if (argc < 2) return 2;
    pid_t pid = fork();
    if (pid == 0) { execvp(argv[1], argv + 1); _exit(127); }
    int st; struct rusage ru;
    if (wait4(pid, &st, 0, &ru) < 0) return 2;
    fprintf(stderr, "%ld\n", ru.ru_maxrss);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128;
}
"""


def rss_meter():
    """A command prefix that prints the child's peak RSS in KiB as the last
    line of its standard error.  GNU time when present; otherwise a small C
    helper; as a last resort None (python's own figure, an upper bound)."""
    t = "/usr/bin/time"
    if os.access(t, os.X_OK):
        v = subprocess.run([t, "--version"], capture_output=True, text=True)
        if "GNU" in v.stdout + v.stderr:
            return [t, "-f", "%M"], "GNU time"
    cc = shutil.which("cc") or shutil.which("gcc") or shutil.which("clang")
    if cc:
        with open("peakrss.c", "w") as f:
            f.write(HELPER)
        if subprocess.run([cc, "-O", "-o", "peakrss", "peakrss.c"]).returncode == 0:
            return [os.path.abspath("peakrss")], "wait4 helper"
    return None, "python getrusage (upper bound: includes the forked python)"


def peak_rss(meter, argv, stdout_path):
    """Peak resident set size of one run of argv, in MiB."""
    if meter is None:
        import resource
        before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        run_once(argv, stdout_path)
        return max(before, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss) / 1024.0
    with open(stdout_path, "wb") as out:
        p = subprocess.run(meter + argv, stdout=out, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    last = p.stderr.decode(errors="replace").strip().splitlines()[-1]
    return int(last) / 1024.0


def measure_all(jobs, runs, meter):
    """jobs: list of dicts with name, argv, out.  The runs are interleaved
    (one run of every command per round) so that a change in the machine's
    load hits all programs alike.  Adds median/min/max wall time, median CPU
    time (user+sys) and peak RSS to each job."""
    for j in jobs:
        # warm-up run, also the check of the exit status
        _, rc = run_once(j["argv"], j["out"])
        if rc != j.get("status", 0):
            print("FAILED: %s exited with %d; output in %s" % (" ".join(j["argv"]), rc, j["out"]))
            sys.exit(1)
        j["times"], j["cpus"] = [], []
    for _ in range(runs):
        for j in jobs:
            t, rc = run_once(j["argv"], j["out"])
            if rc != j.get("status", 0):
                print("FAILED: %s exited with %d" % (" ".join(j["argv"]), rc))
                sys.exit(1)
            j["times"].append(t)
            j["cpus"].append(run_once.cpu)
    for j in jobs:
        j["median"] = statistics.median(j["times"])
        j["min"], j["max"] = min(j["times"]), max(j["times"])
        j["cpu"] = statistics.median(j["cpus"])
        j["rss"] = max(peak_rss(meter, j["argv"], j["out"]) for _ in range(2))


def floor_program():
    """Builds bench/floor.cpp statically (as the programs are linked) into
    the current folder; None when no C++ compiler can."""
    src = os.path.join(os.path.dirname(os.path.abspath(__file__)), "floor.cpp")
    cxx = os.environ.get("CXX") or shutil.which("c++") or shutil.which("g++") or shutil.which("clang++")
    if not cxx or not os.path.exists(src):
        return None
    if subprocess.run([cxx, "-O2", "-static", "-o", "floor", src], capture_output=True).returncode != 0:
        return None
    return os.path.abspath("floor")


def paired_ratio(slow, fast):
    """The median over the rounds of slow/fast, each round's two runs taken
    side by side: steadier than the ratio of the medians when the machine's
    speed drifts during the measurement."""
    return statistics.median(s / f for s, f in zip(slow["times"], fast["times"]))


def srec_bytes(path):
    """Address -> byte map of the S1 records of a file."""
    mem = {}
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line.startswith("S1"):
                continue
            n = int(line[2:4], 16)
            a = int(line[4:8], 16)
            data = bytes.fromhex(line[8:8 + 2 * (n - 3)])
            for i, b in enumerate(data):
                mem[(a + i) & 0xFFFF] = b
    return mem


def instructions(argv):
    """The instructions a run executes, counted by callgrind."""
    out = subprocess.run(["valgrind", "--tool=callgrind", "--dump-instr=no", "--callgrind-out-file=" + os.devnull]
                         + argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True).stderr
    for line in out.splitlines():
        if "Collected :" in line:
            return int(line.split(":")[-1].strip())
    return float("nan")


def count_lines(path):
    with open(path, "rb") as f:
        return sum(1 for _ in f)


def main(argv):
    if len(argv) not in (4, 5):
        sys.stderr.write(__doc__)
        return 2
    data, orvek, tamsil = argv[1], os.path.abspath(argv[2]), os.path.abspath(argv[3])
    runs = int(argv[4]) if len(argv) == 5 else 9
    null = os.devnull
    gas = shutil.which("m68hc11-as")
    objdump = shutil.which("m68hc11-objdump")

    os.chdir(data)
    meter, meter_name = rss_meter()

    # ---- correctness checks of the inputs and outputs -------------------
    for src in ("a.asm", "b.asm"):
        _, rc = run_once([orvek, src], src + ".out")
        text = open(src + ".out", errors="replace").read()
        if rc != 0 or "Total error(s) =     0" not in text:
            print("FAILED: orvek %s: exit %d, see %s.out" % (src, rc, src))
            return 1
    # tamsil must find the code: reassembling its output gives the image back
    _, rc = run_once([tamsil, "c.s19", "-f"], "c.tamsil.out")
    if rc != 0:
        print("FAILED: tamsil c.s19 -f: exit %d" % rc)
        return 1
    shutil.copyfile("c.ASM", "rt.asm")
    _, rc = run_once([orvek, "rt.asm"], "rt.out")
    same = rc == 0 and srec_bytes("rt.s19") == srec_bytes("c.s19")
    with open("c.ASM") as f:
        gen = f.read().splitlines()
    code_lines = sum(1 for l in gen if "\t" in l and l.split("\t")[1] not in
                     ("EQU", "RMB", "FCB", "FCC", "ORG", "END", ""))
    print("tamsil on c.s19: %d instruction lines; its source reassembled by orvek: %s"
          % (code_lines, "identical image" if same else "DIFFERENT image (exit %d)" % rc))

    # ---- timings ---------------------------------------------------------
    rows = []

    def row(name, argv, inp, out, status=0):
        rows.append({"name": name, "argv": argv, "input": inp, "out": out, "status": status})

    # start-up: nothing to read, nothing to trace (tamsil refuses an image
    # without a data record, so its image holds one byte: a NOP at $0000;
    # empty.s19 is the object of orvek empty.asm)
    open("empty.asm", "w").close()
    with open("nop.s19", "w") as f:
        f.write("S104000001FA\r\nS9030000FC\r\n")
    row("orvek", [orvek, "empty.asm"], "empty.asm", "t_orvek_empty.out")
    row("tamsil", [tamsil, "nop.s19"], "nop.s19", null)
    # what any run costs here: a process, and two output files replaced
    floor = floor_program()
    if floor:
        row("floor", [floor], "nothing", null)
        row("floor", [floor, "floor.lst", "floor.s19"], "2 files replaced", null)
        # the system work of orvek a.asm alone: its source read, a listing
        # and an object of the sizes orvek wrote, each replaced the same way
        row("floor", [floor, "--io", "a.asm", "floor.lst", str(os.path.getsize("a.lst")),
                      "floor.s19", str(os.path.getsize("a.s19"))], "a.asm's I/O", null)
    row("orvek", [orvek, "a.asm"], "a.asm (%d lines)" % count_lines("a.asm"), "t_orvek_a.out")
    row("orvek -x", [orvek, "a.asm", "-x"], "a.asm (%d lines)" % count_lines("a.asm"), "t_orvek_xa.out")
    row("orvek -z", [orvek, "a.asm", "-z"], "a.asm (%d lines)" % count_lines("a.asm"), "t_orvek_za.out")
    row("orvek -x -z", [orvek, "a.asm", "-x", "-z"], "a.asm (%d lines)" % count_lines("a.asm"), "t_orvek_xza.out")
    row("orvek", [orvek, "b.asm"], "b.asm (%d lines)" % count_lines("b.asm"), "t_orvek_b.out")
    if gas:
        row("m68hc11-as", [gas, "-al=a_gas.lst", "-o", "a_gas.o", "a.s"],
            "a.s (%d lines)" % count_lines("a.s"), "t_gas_a.out")
    row("tamsil -f", [tamsil, "c.s19", "-f"], "c.s19 (64 KiB)", "t_tamsil_f.out")
    row("tamsil >null", [tamsil, "c.s19"], "c.s19 (64 KiB)", null)
    # the analysis on the same image; its goal is at most twice the time
    row("tamsil -a -f", [tamsil, "c.s19", "-a", "-f"], "c.s19 (64 KiB)", "t_tamsil_af.out")
    # the analysis on 64 KiB images of other kinds, each beside its classic run
    analysed = (("d.s19", "text after calls"), ("e.s19", "handlers calling a delay"), ("noise.s19", "random bytes"),
                ("words.s19", "table guesses"))
    for image, kind in analysed:
        row("tamsil -f", [tamsil, image, "-f"], "%s (64 KiB, %s)" % (image, kind), "t_tamsil_f_" + image + ".out")
        row("tamsil -a -f", [tamsil, image, "-a", "-f"], "%s (64 KiB, %s)" % (image, kind),
            "t_tamsil_af_" + image + ".out")
    if objdump:
        row("m68hc11-objdump", [objdump, "-D", "-b", "srec", "-m", "m68hc11", "c.s19"], "c.s19 (64 KiB)", null)
    measure_all(rows, runs, meter)
    if gas:
        warn = open("t_gas_a.out", errors="replace").read().strip()
        if warn:
            print("m68hc11-as said: " + warn[:300])

    print()
    print("machine: %d cores (nproc); %d runs per command, median wall time; peak RSS by %s"
          % (os.cpu_count(), runs, meter_name))
    print()
    print("| %-16s | %-20s | %9s | %14s | %11s | %8s |"
          % ("program", "input", "median s", "min..max s", "CPU s (med)", "peak MiB"))
    print("|%s|%s|%s|%s|%s|%s|" % ("-" * 18, "-" * 22, "-" * 11, "-" * 16, "-" * 13, "-" * 10))
    for r in rows:
        print("| %-16s | %-20s | %9.4f | %6.4f..%6.4f | %11.4f | %8.1f |"
              % (r["name"], r["input"], r["median"], r["min"], r["max"], r["cpu"], r["rss"]))
    print()

    by = {(r["name"], r["input"].split(" ")[0]): r for r in rows}
    oa, ob = by[("orvek", "a.asm")], by[("orvek", "b.asm")]
    tf, tn = by[("tamsil -f", "c.s19")], by[("tamsil >null", "c.s19")]
    oe, te = by[("orvek", "empty.asm")], by[("tamsil", "nop.s19")]
    goals = []

    def goal(text, value, ok):
        goals.append(ok)
        print("| %-48s | %-16s | %-7s |" % (text, value, "met" if ok else "NOT MET"))

    print("| %-48s | %-16s | %-7s |" % ("goal", "measured", "status"))
    print("|%s|%s|%s|" % ("-" * 50, "-" * 18, "-" * 9))
    if gas:
        g = by[("m68hc11-as", "a.s")]
        sp = g["median"] / oa["median"]
        goal("orvek(a) at least 6x faster than m68hc11-as(a)", "%.2fx" % sp, sp >= 6)
        # the same on CPU time, the ratio taken round by round
        gc = statistics.median(x / a for x, a in zip(g["cpus"], oa["cpus"]) if a > 0)
        goal("orvek(a) CPU at least 6x better than m68hc11-as(a)", "%.2fx" % gc, gc >= 6)
        pw = paired_ratio(g, oa)
        goal("orvek(a) wall at least 4x better (paired)", "%.2fx" % pw, pw >= 4)
    else:
        print("| %-48s | %-16s | %-7s |" % ("orvek(a) vs m68hc11-as(a)", "no m68hc11-as", "skipped"))
    ratio = ob["median"] / oa["median"]
    goal("orvek(b) / orvek(a) at most 10", "%.2f" % ratio, ratio <= 10)
    if objdump:
        d = by[("m68hc11-objdump", "c.s19")]
        spf, spn = d["median"] / tf["median"], d["median"] / tn["median"]
        goal("tamsil(c) at least 6x faster than objdump(c)", "%.2fx / %.2fx" % (spf, spn), min(spf, spn) >= 6)
        # the same on CPU time, the ratio taken round by round
        cf = statistics.median(o / t for o, t in zip(d["cpus"], tf["cpus"]) if t > 0)
        cn = statistics.median(o / t for o, t in zip(d["cpus"], tn["cpus"]) if t > 0)
        goal("tamsil(c) CPU at least 6x better than objdump(c)", "%.2fx / %.2fx" % (cf, cn), min(cf, cn) >= 6)
    else:
        print("| %-48s | %-16s | %-7s |" % ("tamsil(c) vs objdump(c)", "no objdump", "skipped"))
    ox = by[("orvek -x", "a.asm")]
    # CPU time of the two runs of each round side by side, as paired_ratio
    xr = statistics.median(x / a for x, a in zip(ox["cpus"], oa["cpus"]) if a > 0)
    goal("orvek -x (a) CPU at most 1.3x orvek (a) CPU", "%.2f" % xr, xr <= 1.3)
    oz, oxz = by[("orvek -z", "a.asm")], by[("orvek -x -z", "a.asm")]
    zr = statistics.median(z / x for z, x in zip(oxz["cpus"], ox["cpus"]) if x > 0)
    goal("orvek -x -z (a) CPU at most 2x orvek -x (a) CPU", "%.2f" % zr, zr <= 2)
    cg = statistics.median(b / a for b, a in zip(ob["cpus"], oa["cpus"]) if a > 0)
    goal("orvek(b) / orvek(a) CPU at most 10", "%.2f" % cg, cg <= 10)
    goal("orvek peak RSS on (b) under 24 MiB", "%.1f MiB" % ob["rss"], ob["rss"] < 24)
    ta = by[("tamsil -a -f", "c.s19")]
    wall_ratio = paired_ratio(ta, tf)
    cpu_ratio = statistics.median(a / f for a, f in zip(ta["cpus"], tf["cpus"]) if f > 0) \
        if any(f > 0 for f in tf["cpus"]) else float("nan")
    goal("tamsil -a (c) at most 2x tamsil (c), both -f", "%.2fx (cpu %.2fx)" % (wall_ratio, cpu_ratio),
         wall_ratio <= 2)
    # -a at most 100 ms of CPU time on a 64 KiB image, whatever it holds
    for image in ("c.s19",) + tuple(i for i, _ in analysed):
        a = [j for j in rows if j["name"] == "tamsil -a -f" and j["input"].startswith(image)][0]
        c = [j for j in rows if j["name"] == "tamsil -f" and j["input"].startswith(image)][0]
        cpu = statistics.median(a["cpus"]) * 1000
        extra = statistics.median(x - y for x, y in zip(a["cpus"], c["cpus"])) * 1000
        goal("tamsil -a %s: CPU at most 100 ms" % image,
             "%.1f ms (+%.1f, wall %.1f)" % (cpu, extra, a["median"] * 1000), cpu <= 100)
    peak = max(tf["rss"], tn["rss"])
    goal("tamsil peak RSS on (c) under 6 MiB", "%.1f MiB" % peak, peak < 6)
    goal("start-up: empty source, empty image under 1 ms", "%.2f / %.2f ms" % (oe["median"] * 1000, te["median"] * 1000),
         max(oe["median"], te["median"]) < 0.001)
    print()
    if floor:
        fn, ff = by[("floor", "nothing")], by[("floor", "2")]
        print("start-up floor here: a static program that does nothing %.2f ms; one that replaces two files %.2f ms"
              % (fn["median"] * 1000, ff["median"] * 1000))
        fio = by[("floor", "a.asm's")]
        print("I/O floor of orvek(a): %.2f ms (a.asm read, a listing and an object of orvek's sizes written and"
              " replaced); orvek(a) spends %.2f ms above it"
              % (fio["median"] * 1000, (oa["median"] - fio["median"]) * 1000))
        if gas:
            need = by[("m68hc11-as", "a.s")]["median"] / 6
            print("for 6x orvek(a) must take %.2f ms: %.2f ms above the I/O floor, %.0f%% of what it spends there now"
                  % (need * 1000, (need - fio["median"]) * 1000,
                     100 * (need - fio["median"]) / max(oa["median"] - fio["median"], 1e-9)))
    paired = []
    if gas:
        paired.append("m68hc11-as(a)/orvek(a) %.2fx" % paired_ratio(by[("m68hc11-as", "a.s")], oa))
    if objdump:
        d = by[("m68hc11-objdump", "c.s19")]
        paired.append("objdump(c)/tamsil(c) %.2fx / %.2fx" % (paired_ratio(d, tf), paired_ratio(d, tn)))
    if paired:
        print("paired ratios (median over the rounds), for information: " + ", ".join(paired))
    print("(tamsil ratio: with -f / to stdout redirected to /dev/null; both must reach the goal)")
    cpu = ["orvek(b)/orvek(a) %.2f" % (ob["cpu"] / oa["cpu"]), "orvek -x(a)/orvek(a) %.2f" % xr]
    if gas:
        cpu.insert(0, "m68hc11-as(a)/orvek(a) %.2fx" % (by[("m68hc11-as", "a.s")]["cpu"] / oa["cpu"]))
    if objdump:
        d = by[("m68hc11-objdump", "c.s19")]["cpu"]
        cpu.append("objdump(c)/tamsil(c) %.2fx / %.2fx" % (d / tf["cpu"], d / tn["cpu"]))
    print("same ratios on CPU time, for information: " + ", ".join(cpu))
    zx = statistics.median(z / x for z, x in zip(oz["cpus"], ox["cpus"]) if x > 0)
    print("orvek -z(a)/orvek -x(a) CPU %.2f, orvek -z(a)/orvek(a) CPU %.2f"
          % (zx, statistics.median(z / a for z, a in zip(oz["cpus"], oa["cpus"]) if a > 0)))
    # Instructions, which do not depend on the machine's load.
    if shutil.which("valgrind"):
        lines = count_lines("a.asm")
        counted = {}
        for name, args in (("orvek", []), ("orvek -x", ["-x"]), ("orvek -z", ["-z"]), ("orvek -x -z", ["-x", "-z"])):
            counted[name] = instructions([orvek, "a.asm"] + args)
        per_line = counted["orvek"] / lines
        goal("orvek(a) at most 1,000 instructions a line (callgrind)", "%.0f" % per_line, per_line <= 1000)
        print("instructions (callgrind, a.asm, %d lines): " % lines + ", ".join(
            "%s %.1f million (%.0f a line)" % (n, c / 1e6, c / lines) for n, c in counted.items()))
        print("instruction ratios: -x/classic %.2f, -x -z/-x %.2f, -z/-x %.2f"
              % (counted["orvek -x"] / counted["orvek"], counted["orvek -x -z"] / counted["orvek -x"],
                 counted["orvek -z"] / counted["orvek -x"]))
        # the growth in instructions: b.asm has ten times the lines, and most
        # of them write their addresses again (a warning each)
        big = instructions([orvek, "b.asm"])
        print("instructions (callgrind, b.asm, %d lines): %.1f million (%.0f a line); b/a %.2f"
              % (count_lines("b.asm"), big / 1e6, big / count_lines("b.asm"), big / counted["orvek"]))
    else:
        print("valgrind missing: no instruction counts")
    print("%d of %d goals met" % (sum(goals), len(goals)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

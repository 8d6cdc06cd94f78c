"""Runs the benchmarks against their floors and prints one table; bench/run is the entry.

Nothing here fails a build: the exit status is 0 whatever the figures, and non-zero only
when a benchmark could not be run at all.
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import startup  # noqa: E402

# Against the floor that does the same work on plain Qt Widgets.
RATIO_TARGET = 1.00
NEXT_TARGET_US = 500.0
# Counting stops when the first frame has been handed to the display server: the end of the
# first flush of a window's backing store, which every Qt Widgets window paints through.
FIRST_FRAME_FUNCTION = "QBackingStore::flush*"
CALLGRIND_TIMEOUT = 120.0


def p90(values):
    ordered = sorted(values)
    return ordered[max(0, -(-9 * len(ordered) // 10) - 1)]


def count_instructions(server, program, scratch):
    """Instructions a program executes from exec to its first painted frame, under callgrind.

    The program runs unchanged; callgrind writes its counts when the first flush returns,
    and the program is ended then.
    """
    out = os.path.join(scratch, "callgrind.out")
    for old in os.listdir(scratch):
        if old.startswith("callgrind.out"):
            os.remove(os.path.join(scratch, old))
    env = startup._child_env(server, scratch)
    proc = subprocess.Popen(
        ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}.%p",
         f"--dump-after={FIRST_FRAME_FUNCTION}", program],
        env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        first = f"{out}.{proc.pid}.1"
        deadline = time.monotonic() + CALLGRIND_TIMEOUT
        while time.monotonic() < deadline:
            if proc.poll() is not None:
                raise RuntimeError(f"{program}: ended under callgrind before its first frame")
            # The dump is complete once its totals line is written.
            if os.path.exists(first):
                with open(first) as f:
                    for line in f:
                        if line.startswith("totals:"):
                            return int(line.split()[1])
            time.sleep(0.05)
        raise RuntimeError(f"{program}: no first frame under callgrind in {CALLGRIND_TIMEOUT} s")
    finally:
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()


def measure_instructions(programs, runs):
    """programs: {name: path}; {name: [instructions]} from runs turns, order flipped each."""
    results = {name: [] for name in programs}
    names = list(programs)
    with tempfile.TemporaryDirectory(prefix="bench-callgrind-") as scratch:
        os.chmod(scratch, 0o700)
        server = startup.BenchServer()
        try:
            for round_ in range(runs):
                for name in names if round_ % 2 == 0 else names[::-1]:
                    results[name].append(count_instructions(server, programs[name], scratch))
        finally:
            server.close()
    return results


def run_next(program, windows):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    with tempfile.TemporaryDirectory(prefix="bench-next-") as scratch:
        # A private copy, as for the start-up runs.
        copy = shutil.copy2(program, scratch)
        env["XDG_RUNTIME_DIR"] = scratch
        out = subprocess.run([copy, str(windows)], env=env, check=True, text=True,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    result = {}
    for line in out.splitlines():
        name, median, tail, count = line.split()
        result[name] = (float(median), float(tail), int(count))
    return result


def run_longname(program):
    """{length: (program's median, worst, floor's median, worst)} in ms, from bench_longname."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    with tempfile.TemporaryDirectory(prefix="bench-longname-") as scratch:
        env["XDG_RUNTIME_DIR"] = scratch
        out = subprocess.run([program], env=env, check=True, text=True,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    times = {}
    for line in out.splitlines():
        window, length, median, worst = line.split()
        times.setdefault(int(length), {})[window] = (float(median), float(worst))
    return {length: (*t["phystest"], *t["samework"]) for length, t in times.items()}


def verdict(ok):
    return "PASS" if ok else "over"


def main():
    parser = argparse.ArgumentParser(description="phystest benchmarks")
    parser.add_argument("--build", required=True, help="the CMake build folder")
    parser.add_argument("--runs", type=int, default=30,
                        help="start-up runs of each program, in turns (at least 21)")
    parser.add_argument("--callgrind-runs", type=int, default=3,
                        help="runs of each program under callgrind")
    parser.add_argument("--windows", type=int, default=200,
                        help="fresh windows per way of timing the next button, per round")
    parser.add_argument("--rounds", type=int, default=3,
                        help="separate runs of the next-button benchmark; the best counts")
    args = parser.parse_args()
    if args.runs < 21:
        parser.error("--runs must be at least 21")
    programs = {
        "phystest": os.path.join(args.build, "app", "phystest"),
        "samework": os.path.join(args.build, "bench", "bench_samework"),
        "picture": os.path.join(args.build, "bench", "bench_floor"),
    }
    bench_next = os.path.join(args.build, "bench", "bench_next")
    bench_longname = os.path.join(args.build, "bench", "bench_longname")

    print(f"next button: {args.rounds} rounds of {args.windows} windows x 9 presses per way, "
          "offscreen ...", file=sys.stderr)
    # Other work on the machine comes in bursts that slow a whole round; the least disturbed
    # round is the closest to what the press itself costs.
    rounds = [run_next(bench_next, args.windows) for _ in range(max(1, args.rounds))]
    print("key in a name field holding a long name, offscreen ...", file=sys.stderr)
    longname = run_longname(bench_longname)
    print(f"instructions: {args.callgrind_runs} runs of each program under callgrind, Xvfb ...",
          file=sys.stderr)
    counts = measure_instructions(programs, max(1, args.callgrind_runs))
    print(f"start-up: {args.runs} runs of each program in turns, Xvfb ...", file=sys.stderr)
    runs = startup.measure(programs, runs=args.runs)
    runs = {name: dict(times, instructions=counts[name]) for name, times in runs.items()}

    rows = []

    def ratio_row(what, key, scale, unit, digits, floor="samework"):
        ours = [v * scale for v in runs["phystest"][key]]
        base = [v * scale for v in runs[floor][key]]
        # The runs took turns, so the i-th of each met the same state of the machine.
        ratio = statistics.median(o / b for o, b in zip(ours, base))
        if floor == "samework" and key != "close":
            target, passed = f"ratio <= {RATIO_TARGET:.2f}", verdict(ratio <= RATIO_TARGET)
        else:
            target, passed = "-", "info"
        rows.append((what, floor,
                     f"{statistics.median(ours):.{digits}f} {unit} (p90 {p90(ours):.{digits}f})",
                     f"{statistics.median(base):.{digits}f} {unit} (p90 {p90(base):.{digits}f})",
                     target, f"{ratio:.3f}", passed))

    measured = [("start-up: exec to first frame", "start", 1000, "ms", 1),
                ("peak resident memory", "rss", 1 / 1024, "MiB", 1),
                ("instructions to first frame", "instructions", 1e-6, "M", 1),
                ("shut-down: close request to exit", "close", 1000, "ms", 1)]
    for floor in ("samework", "picture"):
        for row in measured:
            ratio_row(*row, floor=floor)

    labels = {
        "panel": "next press to painted, panel up",
        "registered": "next press to painted, registered",
        "whole": "next press + whole repaint",
        "cold": "next press, first window",
    }

    def best(name):
        return min((r[name] for r in rounds), key=lambda m: m[0])

    for name, label in labels.items():
        median, tail, count = best(name)
        tail_name = "max" if name == "cold" else "p90"
        shown = f"{median:.0f} µs ({tail_name} {tail:.0f}, n={count})"
        if len(rounds) > 1:
            shown += "; rounds " + "/".join(f"{r[name][0]:.0f}" for r in rounds)
        if name in ("panel", "registered"):
            floor_median, floor_tail, _ = best("floor-" + name)
            rows.append((label, "samework", shown,
                         f"{floor_median:.0f} µs (p90 {floor_tail:.0f})",
                         f"median < {NEXT_TARGET_US:.0f} µs",
                         f"{median:.0f} µs, {median / floor_median:.2f} x floor",
                         verdict(median < NEXT_TARGET_US)))
        else:
            rows.append((label, "-", shown, "-", "-", f"{median:.0f} µs", "info"))

    # Qt's field lays out and paints its whole text at each change; the floor shows that the
    # time is Qt's, so these rows inform rather than judge.
    for length, (median, worst, floor_median, floor_worst) in sorted(longname.items()):
        rows.append((f"key in a field of {length:,} characters", "samework",
                     f"{median:.1f} ms (max {worst:.1f})",
                     f"{floor_median:.1f} ms (max {floor_worst:.1f})", "-",
                     f"{median / floor_median:.2f} x floor", "info"))

    header = ("benchmark", "floor", "phystest", "floor's", "target", "measured", "")
    widths = [max(len(str(r[i])) for r in [header, *rows]) for i in range(len(header))]
    for i, row in enumerate([header, *rows]):
        print("  ".join(str(c).ljust(w) for c, w in zip(row, widths)).rstrip())
        if i == 0:
            print("  ".join("-" * w for w in widths))
    load = os.getloadavg()
    print(f"Floors: samework = the same window on plain Qt Widgets, picture = the picture alone. "
          f"Start-up rows: {args.runs} runs of each in turns under Xvfb, measured = median of "
          f"the ratios of runs side by side. Instructions: callgrind, {args.callgrind_runs} runs "
          f"of each, exec to the end of the first backing-store flush. Next-button rows: "
          f"offscreen, from the mouse release, {args.windows} windows x 9 presses per round, the "
          f"round with the lowest median shown. Name-field rows: offscreen, 5 letters and 5 backspaces "
          f"each, from the key to the field painted. {os.cpu_count()} CPUs, load average "
          f"{load[0]:.2f} {load[1]:.2f} {load[2]:.2f} at the end.")


if __name__ == "__main__":
    main()

"""Runs the benchmarks against their floors and prints one table; bench/run is the entry.

Nothing here fails a build: the exit status is 0 whatever the figures, and non-zero only
when a benchmark could not be run at all.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import startup  # noqa: E402

RATIO_TARGET = 1.10
NEXT_TARGET_US = 1000.0


def p90(values):
    ordered = sorted(values)
    return ordered[max(0, -(-9 * len(ordered) // 10) - 1)]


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


def verdict(ok):
    return "PASS" if ok else "over"


def main():
    parser = argparse.ArgumentParser(description="phystest benchmarks")
    parser.add_argument("--build", required=True, help="the CMake build folder")
    parser.add_argument("--runs", type=int, default=30, help="start-up runs of each program")
    parser.add_argument("--windows", type=int, default=200,
                        help="fresh windows per way of timing the next button, per round")
    parser.add_argument("--rounds", type=int, default=3,
                        help="separate runs of the next-button benchmark; the best counts")
    args = parser.parse_args()
    phystest = os.path.join(args.build, "app", "phystest")
    floor = os.path.join(args.build, "bench", "bench_floor")
    floor_caption = os.path.join(args.build, "bench", "bench_floor_caption")
    bench_next = os.path.join(args.build, "bench", "bench_next")

    print(f"next button: {args.rounds} rounds of {args.windows} windows x 9 presses per way, "
          "offscreen ...", file=sys.stderr)
    # Other work on the machine comes in bursts that slow a whole round; the least disturbed
    # round is the closest to what the press itself costs.
    rounds = [run_next(bench_next, args.windows) for _ in range(max(1, args.rounds))]
    print(f"start-up: {args.runs} runs of each program in turns, Xvfb ...", file=sys.stderr)
    runs = startup.measure({"floor": floor, "caption": floor_caption, "phystest": phystest},
                           runs=args.runs)

    rows = []

    def ratio_row(what, key, scale, unit, digits, floor_name="floor"):
        ours = [v * scale for v in runs["phystest"][key]]
        base = [v * scale for v in runs[floor_name][key]]
        ratio = statistics.median(ours) / statistics.median(base)
        target, passed = f"ratio <= {RATIO_TARGET:.2f}", verdict(ratio <= RATIO_TARGET)
        if floor_name != "floor":
            target, passed = "-", "info"
        rows.append((what,
                     f"{statistics.median(ours):.{digits}f} {unit} (p90 {p90(ours):.{digits}f})",
                     f"{statistics.median(base):.{digits}f} {unit} (p90 {p90(base):.{digits}f})",
                     target, f"{ratio:.2f}", passed))

    ratio_row("start-up: exec to first frame", "start", 1000, "ms", 1)
    ratio_row("shut-down: close request to exit", "close", 1000, "ms", 1)
    ratio_row("peak resident memory", "rss", 1 / 1024, "MiB", 1)
    # The same against the floor that draws one caption: what text itself costs is in both.
    ratio_row("start-up vs floor with a caption", "start", 1000, "ms", 1, "caption")
    ratio_row("memory vs floor with a caption", "rss", 1 / 1024, "MiB", 1, "caption")

    labels = {
        "panel": "next press to painted, panel up",
        "registered": "next press to painted, registered",
        "whole": "next press + whole repaint",
        "cold": "next press, first window",
    }
    for name, label in labels.items():
        median, tail, count = min((r[name] for r in rounds), key=lambda m: m[0])
        tail_name = "max" if name == "cold" else "p99"
        measured = f"{median:.0f} µs ({tail_name} {tail:.0f}, n={count})"
        if len(rounds) > 1:
            measured += "; rounds " + "/".join(f"{r[name][0]:.0f}" for r in rounds)
        if name in ("panel", "registered"):
            rows.append((label, measured, "-", f"median < {NEXT_TARGET_US:.0f} µs",
                         f"{median:.0f} µs", verdict(median < NEXT_TARGET_US)))
        else:
            rows.append((label, measured, "-", "-", f"{median:.0f} µs", "info"))

    header = ("benchmark", "phystest", "floor", "target", "measured", "")
    widths = [max(len(str(r[i])) for r in [header, *rows]) for i in range(len(header))]
    for i, row in enumerate([header, *rows]):
        print("  ".join(str(c).ljust(w) for c, w in zip(row, widths)).rstrip())
        if i == 0:
            print("  ".join("-" * w for w in widths))
    load = os.getloadavg()
    print(f"start-up rows: {args.runs} runs of each under Xvfb, ratio of medians. Next-button "
          f"rows: offscreen, {args.windows} windows x 9 presses per round, the round with the "
          f"lowest median shown. {os.cpu_count()} CPUs, load average {load[0]:.2f} at the end.")


if __name__ == "__main__":
    main()

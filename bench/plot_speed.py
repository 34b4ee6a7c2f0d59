#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Turns the JSON of one benchmark run into the table and the plot of
docs/performance.md.

    vexorbia_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
        --benchmark_out=speed.json --benchmark_out_format=json
    bench/plot_speed.py speed.json docs/performance.svg > table.md

The plot: ns per pair term against the number of bodies, both scales
logarithmic, one line per kernel and thread count. The table (standard
output, Markdown): ns per pair term and per step, and the ratio to the
plain transcription; the straightforward loop beside them, and the floors. Needs nothing beyond Python 3."""
import json
import math
import sys


def load(path):
    """Each benchmark's figures: its "min" over the repetitions when the run
    had several (the least disturbed), else its single run."""
    rows = {}
    benchmarks = json.load(open(path))["benchmarks"]
    have_min = any(b.get("aggregate_name") == "min" for b in benchmarks)
    for b in benchmarks:
        # The cost of the stop flag is a ratio of runs taken by turns: its
        # median, not its smallest, is the honest figure.
        wanted = "median" if b["name"].startswith("BM_StopFlagCost") else "min"
        if have_min and b.get("aggregate_name") != wanted:
            continue
        if not have_min and b.get("run_type") == "aggregate":
            continue
        parts = b["run_name"].split("/") if "run_name" in b else b["name"].split("/")
        name = parts[0].removeprefix("BM_")
        if name in ("DefaultRun",):
            rows[(name, 0, 0)] = b
            continue
        if name == "StopFlagCost":
            rows[(name, int(parts[1]), 0)] = b
            continue
        if name in ("FloorDivideRoot", "FloorSumLink"):
            rows[(name, 0, 0)] = b
            continue
        if name == "StraightforwardLoop":
            rows[(name, int(parts[1]), 1)] = b
            continue
        # The other benchmarks (the small systems', the sweep's, the PNG's)
        # are read from the run's own output.
        if name not in ("Plain", "PerBody", "Pipelined"):
            continue
        n, threads = int(parts[1]), int(parts[2])
        rows[(name, n, threads)] = b
    return rows


def series(rows):
    out = {}
    for (name, n, threads), b in rows.items():
        if name in ("Plain", "PerBody", "Pipelined", "StraightforwardLoop"):
            label = {"Plain": "plain transcription", "PerBody": "per body (before)",
                     "Pipelined": "pipelined",
                     "StraightforwardLoop": "straightforward loop"}[name]
            if name == "Pipelined":
                label += ", %d thread%s" % (threads, "" if threads == 1 else "s")
            out.setdefault(label, []).append((n, b["ns_pair"] * 1e9))
    for v in out.values():
        v.sort()
    return out


def table(rows):
    sizes = sorted({n for (name, n, _) in rows if name == "Plain"})
    threads = sorted({t for (name, _, t) in rows if name == "Pipelined"})
    head = ["bodies", "plain ns/pair", "loop-O2", "per body"] + ["%d thr" % t for t in threads]
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for n in sizes:
        plain = rows[("Plain", n, 1)]
        cells = [str(n), "%.2f (%s/step)" % (plain["ns_pair"] * 1e9, fmt_ns(plain["ns_step"] * 1e9))]
        for key in [("StraightforwardLoop", n, 1), ("PerBody", n, 1)] + [("Pipelined", n, t) for t in threads]:
            b = rows.get(key)
            if b is None:
                cells.append("")
                continue
            cells.append("%.2f (%.2f)" % (b["ns_pair"] * 1e9, b["ns_pair"] / plain["ns_pair"]))
        print("| " + " | ".join(cells) + " |")
    floors = [rows.get(("FloorDivideRoot", 0, 0)), rows.get(("FloorSumLink", 0, 0))]
    if all(floors):
        print("\nFloors: div+sqrt %.2f ns per element, one sum link %.2f ns"
              % tuple(f["ns_element"] * 1e9 for f in floors))
    d = rows.get(("DefaultRun", 0, 0))
    if d:
        print("\nBuilt-in run with drawing, 800 x 600: %.0f ns per step" % (d["ns_step"] * 1e9))
    s = rows.get(("StopFlagCost", 1000, 0))
    if s:
        print("Stop flag read before every body, 1000 bodies, one thread: %.2f ns per pair term "
              "against %.2f without (%+.1f %%)" % (s["ns_pair_with"], s["ns_pair_without"],
                                                  s["cost_percent"]))


def fmt_ns(v):
    return "%.0f ns" % v if v < 1e4 else "%.1f us" % (v / 1e3) if v < 1e7 else "%.1f ms" % (v / 1e6)


def plot(data, path):
    w, h, left, right, top, bottom = 760, 480, 70, 230, 20, 50
    xs = [n for v in data.values() for n, _ in v]
    ys = [y for v in data.values() for _, y in v]
    x0, x1 = math.log10(min(xs)), math.log10(max(xs))
    y0, y1 = math.floor(math.log10(min(ys))), math.ceil(math.log10(max(ys)))
    px = lambda n: left + (math.log10(n) - x0) / (x1 - x0) * (w - left - right)
    py = lambda v: top + (y1 - math.log10(v)) / (y1 - y0) * (h - top - bottom)
    colours = ["#000000", "#888888", "#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd"]
    svg = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
           'font-family="sans-serif" font-size="12">' % (w, h),
           '<rect width="100%" height="100%" fill="white"/>']
    for e in range(int(y0), int(y1) + 1):
        for m in (1, 2, 5):
            v = m * 10 ** e
            if v > 10 ** y1:
                break
            y = py(v)
            svg.append('<line x1="%d" y1="%.1f" x2="%d" y2="%.1f" stroke="#ddd"/>' % (left, y, w - right, y))
            svg.append('<text x="%d" y="%.1f" text-anchor="end">%g</text>' % (left - 6, y + 4, v))
    for n in sorted(set(xs)):
        x = px(n)
        svg.append('<line x1="%.1f" y1="%d" x2="%.1f" y2="%d" stroke="#ddd"/>' % (x, top, x, h - bottom))
        svg.append('<text x="%.1f" y="%d" text-anchor="middle">%d</text>' % (x, h - bottom + 16, n))
    svg.append('<text x="%d" y="%d" text-anchor="middle">bodies</text>' % ((left + w - right) / 2, h - 12))
    svg.append('<text transform="translate(16,%d) rotate(-90)" text-anchor="middle">ns per pair term</text>'
               % ((top + h - bottom) / 2))
    for i, (label, pts) in enumerate(sorted(data.items())):
        c = colours[i % len(colours)]
        path_d = " ".join("%s%.1f,%.1f" % ("M" if k == 0 else "L", px(n), py(v)) for k, (n, v) in enumerate(pts))
        svg.append('<path d="%s" fill="none" stroke="%s" stroke-width="2"/>' % (path_d, c))
        for n, v in pts:
            svg.append('<circle cx="%.1f" cy="%.1f" r="3" fill="%s"/>' % (px(n), py(v), c))
        y = top + 10 + 18 * i
        svg.append('<line x1="%d" y1="%d" x2="%d" y2="%d" stroke="%s" stroke-width="2"/>'
                   % (w - right + 12, y, w - right + 32, y, c))
        svg.append('<text x="%d" y="%d">%s</text>' % (w - right + 38, y + 4, label))
    svg.append("</svg>")
    open(path, "w").write("\n".join(svg) + "\n")


if __name__ == "__main__":
    rows = load(sys.argv[1])
    table(rows)
    plot(series(rows), sys.argv[2])

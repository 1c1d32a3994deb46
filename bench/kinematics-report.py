#!/usr/bin/env python3
# Writes bench/kinematics.md from the JSON results of bench_Kinematics (run
# by bench/run-benchmarks): each kinematic array through the public road
# against the streaming loop over the same bytes at 10^7 elements and the
# same formula written with Eigen -O2 at 10^5, medians of one run.
#
#   bench/kinematics-report.py RESULTS.json [LOAD] > bench/kinematics.md
import json
import sys


def medians(path):
    with open(path) as f:
        data = json.load(f)
    out = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name", "median") != "median":
            continue
        name = b.get("run_name", b["name"])
        out[name] = b["cpu_time"] * {"ns": 1, "us": 1e3, "ms": 1e6}[b["time_unit"]]  # ns
    return out, data.get("context", {})


def mark(ratio, goal):
    return f"{ratio:.2f} yes" if ratio <= goal else f"{ratio:.2f} **no**"


def main():
    m, context = medians(sys.argv[1])
    load = context.get("load_avg", [])
    w = ["## Kinematic arrays through the public road\n"]
    w.append("`bench_Kinematics`: each kinematic array of a moving frame recomputed through the road (its recipe "
             "stamp renewed, then `getComputedArray`), against a streaming loop that reads and writes the same "
             "bytes of the same arrays (`out = a + b`, or `a + f` for one input; every input byte read) and the "
             "same formula written with Eigen's `cross` over `Eigen::Vector3d`, built `-O2` (its output checked "
             "against the road's). CPU time per element (ns), medians (CPU time: on the shared machine a pinned "
             "core is also given to others, which wall time would count). Goals: at most 1.3 x the streaming loop "
             "at 10^7, at most 0.5 x the Eigen `-O2` loop at 10^5."
             + (f" Load average at the start: {', '.join(f'{x:.1f}' for x in load)} (shared machine)." if load else "")
             + "\n")
    w.append("| array | road ns/element 10^5 | / Eigen -O2 10^5 | road ns/element 10^7 | / stream 10^7 |")
    w.append("|---|---:|---:|---:|---:|")
    variants = ["grid", "centrifugal", "euler", "relative", "absolute", "complex-relative", "coriolis",
                "complex-coriolis", "relative-flux"]
    for v in variants:
        r5, e5 = m.get(f"Road/{v}/100000"), m.get(f"EigenO2/{v}/100000")
        r7, s7 = m.get(f"Road/{v}/10000000"), m.get(f"Stream/{v}/10000000")
        if None in (r5, e5, r7, s7):
            continue
        w.append(f"| {v} | {r5 / 1e5:.2f} | {mark(r5 / e5, 0.5)} | {r7 / 1e7:.2f} | {mark(r7 / s7, 1.3)} |")
    w.append("")
    print("\n".join(w))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
# Writes bench/README.md from the JSON results of bench/run-benchmarks: the
# medians of each benchmark, turned into the ratios the goals are stated in
# (every ratio between two benchmarks of the same program run).
import argparse
import json
import os
import platform
import re
import subprocess

SIZES = [1000, 100000, 10000000]
KINDS = [("positions", "real"), ("vectors", "real"), ("complex", "complex")]


# The element-loop paths from least to most preferred, as the library lists them.
PATH_ORDER = ["scalar", "sse4", "avx2", "avx512", "neon", "sve"]


def medians(path):
    with open(path) as f:
        data = json.load(f)
    out = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name", "median") == "median" and not b.get("error_occurred"):
            out[b.get("run_name", b["name"])] = b["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6}[b["time_unit"]]
    return data["context"], out


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def cache_value(cache, key):
    try:
        with open(cache) as f:
            for line in f:
                m = re.match(rf"^{re.escape(key)}:[A-Z]+=(.*)$", line)
                if m:
                    return m.group(1)
    except OSError:
        pass
    return ""


def compiler(cache):
    cxx = cache_value(cache, "CMAKE_CXX_COMPILER")
    try:
        return subprocess.run([cxx, "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    except (OSError, IndexError):
        return cxx


def mark(value, limit):
    return f"{value:.2f} {'yes' if value <= limit else '**no**'}"


TENSOR_KINDS = ["tensors", "symmTensors", "complexTensors", "complexSymmTensors"]


def tensor_section(path):
    """The tensor maps' tables from bench_TensorRecipes' results (a list of lines)."""
    context, ten = medians(path)
    paths = sorted({k.split("/")[0][5:] for k in ten if k.startswith("Path-")},
                   key=lambda p: PATH_ORDER.index(p) if p in PATH_ORDER else len(PATH_ORDER))
    load = ", ".join(f"{x:.1f}" for x in context.get("load_avg", []))
    w = []
    w.append("## Tensor maps through the public road\n")
    w.append("`bench_TensorRecipes`: a tensor variant (\"TensorType\" \"Tensor\" or \"SymmTensor\", \"DataType\" "
             "\"Real\" or \"Complex\") recomputed through the public road, the bare tensor loop of every path, the "
             "streaming loop `out[i] = in[i] + f` over the same bytes, and the plain Eigen loop a user would "
             "write, `R * T * R.transpose()` over row-major `Eigen::Map`s of each tensor, built `-O2` "
             "(symmetric tensors widened to a full matrix and stored back as their upper triangle, complex "
             "ones as their real and imaginary parts at a stride of two doubles; checked against the scalar "
             "path to rounding). Time per tensor (ns) of the road, and the road's time divided by each "
             "reference's. Goals: at most 1.3 x the streaming loop at 10^7, at most 0.5 x the Eigen `-O2` "
             f"loop at 10^5. Load average at the start of this program's run: {load or 'unknown'}.\n")
    w.append("| map | tensors | road ns/tensor | / stream | / Eigen -O2 | / bare loop |")
    w.append("|---|---:|---:|---:|---:|---:|")
    chosen = paths[-1] if paths else None
    for kind in TENSOR_KINDS:
        for n in SIZES:
            road = ten.get(f"Road/{kind}/{n}")
            if road is None:
                continue
            stream, o2 = ten.get(f"Stream/{kind}/{n}"), ten.get(f"EigenO2/{kind}/{n}")
            bare = ten.get(f"Path-{chosen}/{kind}/{n}")
            cell = lambda ref_time, limit, applies: (
                "" if ref_time is None else (mark(road / ref_time, limit) if applies else f"{road / ref_time:.2f}"))
            w.append(f"| {kind} | {n:,} | {road / n:.2f} | {cell(stream, 1.3, n == 10**7)} | "
                     f"{cell(o2, 0.5, n == 10**5)} | {cell(bare, 2.0, False)} |")
    w.append("")
    w.append("Bare tensor loops, time per tensor (ns), in brackets the speed-up over the scalar path:\n")
    w.append("| map | tensors | " + " | ".join(paths) + " | stream | Eigen -O2 |")
    w.append("|---|---:|" + "---:|" * (len(paths) + 2))
    for kind in TENSOR_KINDS:
        for n in SIZES:
            scalar = ten.get(f"Path-scalar/{kind}/{n}")
            if scalar is None:
                continue
            cells = []
            for p in paths:
                t = ten.get(f"Path-{p}/{kind}/{n}")
                cells.append("" if t is None else f"{t / n:.2f} ({scalar / t:.1f}x)")
            for name in (f"Stream/{kind}/{n}", f"EigenO2/{kind}/{n}"):
                t = ten.get(name)
                cells.append("" if t is None else f"{t / n:.2f}")
            w.append(f"| {kind} | {n:,} | " + " | ".join(cells) + " |")
    w.append("")
    return w


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cpu", required=True)
    ap.add_argument("--cache", required=True)
    ap.add_argument("--tensors-only", action="store_true",
                    help="print only the tensor section, from bench_TensorRecipes.json")
    ap.add_argument("results")
    args = ap.parse_args()
    tensor_results = os.path.join(args.results, "bench_TensorRecipes.json")
    if args.tensors_only:
        print("\n".join(tensor_section(tensor_results)))
        return
    context, rec = medians(os.path.join(args.results, "bench_Recipes.json"))
    look = {}
    for name in sorted(os.listdir(args.results)):
        if name.startswith("bench_Lookup"):
            look.update(medians(os.path.join(args.results, name))[1])
    _, arr = medians(os.path.join(args.results, "bench_ComputedArray.json"))
    capi_results = os.path.join(args.results, "bench_CInterface.json")
    capi = medians(capi_results)[1] if os.path.exists(capi_results) else {}
    paths = sorted({k.split("/")[0][5:] for k in rec if k.startswith("Path-")},
                   key=lambda p: PATH_ORDER.index(p) if p in PATH_ORDER else len(PATH_ORDER))
    chosen = paths[-1]
    flags = " ".join(x for x in [cache_value(args.cache, "CMAKE_CXX_FLAGS"),
                                 cache_value(args.cache, "CMAKE_CXX_FLAGS_" + cache_value(args.cache, "CMAKE_BUILD_TYPE").upper())] if x)
    load = ", ".join(f"{x:.1f}" for x in context.get("load_avg", []))

    w = []
    w.append("# Benchmarks\n")
    w.append("Regenerate this file with one command, `bench/run-benchmarks` (it configures and builds the "
             "`bench` preset, runs the programs pinned to one core with repetitions and rewrites this file "
             "from the medians; `BENCH_CPU` and `BENCH_REPETITIONS` choose the core and the count). Every "
             "ratio below divides two medians of the same program run, whose repetitions of different "
             "benchmarks run interleaved in random order, so that a noisy spell falls on both sides of a "
             "ratio; absolute times on a shared machine are noise, ratios less so.\n")
    w.append("- `bench_Recipes`: a frame variant recomputed through the public road (recipe stamp renewed "
             "with `Database::touch`, then `getComputedArray`), the bare loop of every compiled path "
             "(`Path-<name>`), the streaming loop `out[i] = in[i] + f`, `memcpy` of the same bytes, and the "
             "fastest Eigen loops a user would write, built `-O2` and `-O3 -march=native`: the quaternion "
             "made a 3x3 matrix once, as Eigen's documentation advises for more than one vector, then "
             "`m * v + f` over `Eigen::Vector3d`; complex: the same product on the real and on the imaginary "
             "part of each element, each mapped in place at a stride of two doubles (no complex arithmetic). "
             "Each Eigen loop's output is checked against the scalar path's to rounding before it counts.")
    w.append("- `bench_Lookup`: `find` by full key (40 to 60-byte mesh paths such as "
             "`/mesh/cell-zones/fluid-3/centroid-frame-rotor`) against "
             "`std::unordered_map<std::string, void*>::find` on the same keys.")
    w.append("- `bench_ComputedArray`: a fresh re-read through `getComputedArray` against a plain `find`.")
    w.append("- `bench_CInterface`: a fresh read through the C interface (`gu_computed_array` and "
             "`gu_computed_array_n`, then `gu_array_release`) against the same read through `getComputedArray`.")
    w.append("- `bench_TensorRecipes`: tensor variants through the public road against the bare tensor loops, "
             "the streaming loop and the plain Eigen `-O2` loop of R T R^T (see its section).")
    w.append("- `bench_Transform`: `Transform<T>` member calls over an array, both scalar kinds (not in the tables).\n")
    w.append("## Machine and flags\n")
    w.append(f"- CPU: {cpu_model()}, {os.cpu_count()} cores; run pinned to core {args.cpu}; "
             f"load average at the start {load or 'unknown'} (the machine is shared)")
    w.append(f"- Compiler: {compiler(args.cache)}; build type {cache_value(args.cache, 'CMAKE_BUILD_TYPE')}, "
             f"flags `{flags}`; the libraries add `-ffp-contract=off`")
    w.append("- Element-loop paths: `scalar` (baseline x86-64), `sse4` (`-msse4.2 -mpopcnt -mpclmul -maes`), "
             "`avx2` (`-march=haswell -maes`), `avx512` (those and `-mavx512f -mavx512vl -mavx512dq "
             "-mavx512bw`); the road runs the most preferred one this processor has: "
             f"`{chosen}` here")
    w.append("- Eigen loops: `-O2` (the shipped flags) and `-O3 -march=native`, every call inlined into each "
             "loop (`[[gnu::flatten]]`), so that neither build runs the other's copy of an Eigen template\n")

    w.append("## Frame maps through the public road\n")
    w.append("Time per element (ns) of the road, and the road's time divided by each reference's. "
             "Goals: at most 1.1 x the streaming loop at 10^7, at most 1.6 x `memcpy` at 10^5, at most 0.5 x "
             "the Eigen `-O2` loop and at most 1 x the Eigen `-O3 -march=native` loop at every size, and at "
             "most 2 x the bare loop at 10^3 (the fixed cost of a recompute). The Eigen goals were first set "
             "against Eigen's `q * v + f` per element; they are measured here against the fastest Eigen "
             "loop (see above), which does half the arithmetic of the bit-exact formula the library keeps.\n")
    w.append("| map | elements | road ns/element | / stream | / memcpy | / Eigen -O2 | / Eigen native | / bare loop |")
    w.append("|---|---:|---:|---:|---:|---:|---:|---:|")
    for kind, ref in KINDS:
        for n in SIZES:
            road = rec.get(f"Road/{kind}/{n}")
            if road is None:
                continue
            stream = rec.get(f"Stream/{ref}/{n}")
            copy = rec.get(f"Memcpy/{ref}/{n}")
            o2 = rec.get(f"EigenO2/{kind}/{n}")
            native = rec.get(f"EigenNative/{kind}/{n}")
            bare = rec.get(f"Path-{chosen}/{kind}/{n}")
            cell = lambda ref_time, limit, applies: (
                "" if ref_time is None else (mark(road / ref_time, limit) if applies else f"{road / ref_time:.2f}"))
            w.append(f"| {kind} | {n:,} | {road / n:.2f} | {cell(stream, 1.1, n == 10**7)} | "
                     f"{cell(copy, 1.6, n == 10**5)} | {cell(o2, 0.5, True)} | {cell(native, 1.0, True)} | "
                     f"{cell(bare, 2.0, n == 1000)} |")
    w.append("")
    w.append("Reading the table: the road includes the fixed cost of a recompute (the freshness test, the "
             "catalogue entry, the frame transform, the source's read and the target's lookup), which shows "
             "at 10^3; the bare loop column isolates it. "
             "At 10^7 every loop here is bound by memory bandwidth: the vector paths write an output of "
             "more than half the last-level cache (16 MiB here) with streaming stores (no read of the "
             "output's lines first) and the store asks "
             "for huge pages for arrays of 8 MiB and more, which is why the road beats the streaming loop "
             "and the bare loop (run on the benchmark's own buffers) there. "
             "At 10^5 the vector loops are bound by computation, not memory: 24 multiplications and 21 "
             "additions an element in the order the scalar formula fixes, one long chain of dependent "
             "operations, so the AVX2 loops for real elements and the AVX-512 loops for every kind "
             "interleave four groups of elements a step to keep the floating-point pipes busy (an AVX-512 "
             "group is eight real elements or four complex ones, twice AVX2's). Their ratio to `memcpy` "
             "moves with `memcpy`'s "
             "own time in the run. The Eigen loops do 9 multiplications and 6 additions an element (plus "
             "the offset) with a rounding of their own, and `-O3 -march=native` may contract them into "
             "fused multiply-adds; the library gives every processor the scalar formula's bits, which is "
             "what the Eigen columns price. Eigen's `q * v` per element, the loop these goals were first "
             "stated against, ran at about 5 ns an element at `-O2` and 19 ns at `-O3 -march=native` on this "
             "machine: gcc 12 inlines the product at `-O3` and then reads its 3-vector temporaries back "
             "as two-lane packets right after writing them with scalar stores, a failed store-to-load "
             "forward each.\n")

    if os.path.exists(tensor_results):
        w.extend(tensor_section(tensor_results))

    w.append("## Bare loops of every compiled path\n")
    w.append("Time per element (ns), and in brackets the speed-up over the scalar path.\n")
    w.append("| map | elements | " + " | ".join(paths) + " | stream | memcpy | Eigen -O2 | Eigen native |")
    w.append("|---|---:|" + "---:|" * (len(paths) + 4))
    for kind, ref in KINDS:
        for n in SIZES:
            scalar = rec.get(f"Path-scalar/{kind}/{n}")
            cells = []
            for p in paths:
                t = rec.get(f"Path-{p}/{kind}/{n}")
                cells.append("" if t is None else f"{t / n:.2f} ({scalar / t:.1f}x)")
            for name in (f"Stream/{ref}/{n}", f"Memcpy/{ref}/{n}", f"EigenO2/{kind}/{n}", f"EigenNative/{kind}/{n}"):
                t = rec.get(name)
                cells.append("" if t is None else f"{t / n:.2f}")
            w.append(f"| {kind} | {n:,} | " + " | ".join(cells) + " |")
    w.append("")

    w.append("## Lookup by full key\n")
    w.append("Median ns per `find`, and the ratio to `unordered_map::find` on the same keys in the same run "
             "(goal: at most 1.2).\n")
    w.append("| items | unordered_map | find<std::string> | ratio | find<array> | ratio |")
    w.append("|---:|---:|---:|---:|---:|---:|")
    for n in (1000, 1000000):
        m, s, a = look.get(f"BM_MapFind/{n}"), look.get(f"BM_FindString/{n}"), look.get(f"BM_FindArray/{n}")
        if None in (m, s, a):
            continue
        w.append(f"| {n:,} | {m:.1f} | {s:.1f} | {mark(s / m, 1.2)} | {a:.1f} | {mark(a / m, 1.2)} |")
    w.append("")

    w.append("## Fresh re-read\n")
    w.append("A `getComputedArray` of an array that is up to date, against a plain `find` of the same array "
             "(goal: at most 3).\n")
    w.append("| element | find ns | fresh re-read ns | ratio |")
    w.append("|---|---:|---:|---:|")
    for e in ("Real", "Complex"):
        f, r = arr.get(f"BM_Find<{e}>"), arr.get(f"BM_FreshRead<{e}>/0")
        if f is not None and r is not None:
            w.append(f"| {e} | {f:.1f} | {r:.1f} | {mark(r / f, 3.0)} |")
    w.append("")

    w.append("## Fresh read through the C interface\n")
    w.append("A read of an array that is up to date through C, then `gu_array_release`, against "
             "`getComputedArray` and the handle's release in C++ (goal: at most 1.2): `gu_computed_array` "
             "with nul-terminated texts, and `gu_computed_array_n` with the texts' lengths, as a host holding "
             "its names with lengths (and the Fortran module) reads. Both hand the texts to the kernel's "
             "evaluation as views, so the C read copies and compares nothing the C++ read does not; what is "
             "left is one call frame, the release call and, without lengths, two `strlen`.\n")
    w.append("| element | C++ ns | C ns | ratio | C with lengths ns | ratio |")
    w.append("|---|---:|---:|---:|---:|---:|")
    for e in ("Real", "Complex"):
        cxx, c = capi.get(f"BM_CxxFreshRead<{e}>"), capi.get(f"BM_CFreshRead<{e}>")
        n = capi.get(f"BM_CFreshReadN<{e}>")
        if cxx is not None and c is not None and n is not None:
            w.append(f"| {e} | {cxx:.1f} | {c:.1f} | {mark(c / cxx, 1.2)} | {n:.1f} | {mark(n / cxx, 1.2)} |")
    w.append("")
    # The kinematic arrays' table (bench/kinematics-report.py, from
    # bench_Kinematics).
    kinematics = os.path.join(os.path.dirname(os.path.abspath(__file__)), "kinematics.md")
    if os.path.exists(kinematics):
        with open(kinematics) as f:
            w.append(f.read().rstrip("\n"))
            w.append("")
    # The threads' table is measured by hand (bench/bench_Threads.cpp, not
    # pinned to a core) and kept as written.
    threads = os.path.join(os.path.dirname(os.path.abspath(__file__)), "threads.md")
    if os.path.exists(threads):
        with open(threads) as f:
            w.append(f.read().rstrip("\n"))
            w.append("")
    print("\n".join(w))


if __name__ == "__main__":
    main()

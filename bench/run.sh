#!/usr/bin/env bash
# Runs every benchmark and prints one table of ratios, each against a
# baseline measured in the same run, so that a regression shows at a glance
# on any machine:
#   mapping      bench_pixelmap   map a 1024 x 1024 frame   / memcpy of the raw frame
#   demosaic     bench_demosaic   demosaic 1024 x 1024      / memcpy of the mosaic
#   decoding     bench_decode     decode a 1024^2 12-bit frame / opj_decompress of it
#   loading      bench_loader     per record at 100,000 frames / per record at 1,000
#   export       bench_export     qmvtool export --jobs 2 wall time / --jobs 1
#   tiff         bench_tiff       TIFF stack of 1,000 raw 12-bit 1024^2 frames / --format bin
#                                 of the same frames (uncompressed, deflate, lzw; all cores)
#   trace        bench_trace      qmvtool trace of a region / export --all --format bin of the
#                                 same frames, all cores (raw 16^2 x 1000 frames; 32^2 x 200
#                                 JPEG-2000 frames, tiled 256^2 and untiled); a background
#                                 trace's first point / the 0.2 s a window may take
#   playback     qmvplaybench     frames shown per second under Wine / the 10 ms sleep's ceiling
#   python       bench_python.py  movie[a:b] / numpy.fromfile; JPEG-2000 to_dask on 2 workers / a loop
#                                 of movie[k]; campaign.traces of 40 movies on 2 workers / 1;
#                                 Movie.trace of 16^2 x 60 JPEG-2000 1024^2 frames, all cores / jobs=1
# Ratios below 1 mean faster than the baseline for times, slower than the
# ceiling for playback. Nothing passes or fails here: these are figures.
# Needs build/native (benchmarks built, QMV_BENCH on) and, for playback,
# build/windows with target qmvplaybench (else that row is left out).
#
#   bench/run.sh [--quick]      (--quick: shorter runs)
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
NATIVE=${QMV_NATIVE_BUILD:-$ROOT/build/native}
QUICK=0
[[ ${1:-} == --quick ]] && QUICK=1
OUT=$(mktemp -d "${TMPDIR:-/tmp}/qmvbench.XXXXXX")
trap 'rm -rf "$OUT"' EXIT

need() {
  if [[ ! -x $NATIVE/bench/$1 ]]; then
    echo "run.sh: $NATIVE/bench/$1 is missing; build it: cmake --build build/native --target $1" >&2
    exit 1
  fi
}
for b in bench_pixelmap bench_demosaic bench_decode bench_loader bench_export bench_tiff bench_trace; do need "$b"; done

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)" >"$OUT/load"
min_time=0.5
[[ $QUICK == 1 ]] && min_time=0.1
for b in bench_pixelmap bench_demosaic bench_decode bench_loader; do
  echo "running $b ..." >&2
  "$NATIVE/bench/$b" --benchmark_format=json --benchmark_min_time="$min_time" >"$OUT/$b.json" 2>"$OUT/$b.err" ||
    { cat "$OUT/$b.err" >&2; echo "run.sh: $b failed" >&2; }
done
echo "running bench_export ..." >&2
"$NATIVE/bench/bench_export" $([[ $QUICK == 1 ]] && echo 1 || echo 3) >"$OUT/export.txt" 2>&1 ||
  echo "run.sh: bench_export failed" >&2
echo "running bench_tiff ..." >&2
"$NATIVE/bench/bench_tiff" $([[ $QUICK == 1 ]] && echo "1 200" || echo "3 1000") >"$OUT/tiff.txt" 2>&1 ||
  echo "run.sh: bench_tiff failed" >&2
echo "running bench_trace ..." >&2
"$NATIVE/bench/bench_trace" $([[ $QUICK == 1 ]] && echo "1 200" || echo 3) >"$OUT/trace.txt" 2>&1 ||
  echo "run.sh: bench_trace failed" >&2
if [[ -f ${QMV_WINDOWS_BUILD:-$ROOT/build/windows}/qmvplaybench.exe ]]; then
  echo "running the playback benchmark under Wine ..." >&2
  bench/run_playback.sh --seconds $([[ $QUICK == 1 ]] && echo 2 || echo 4) >"$OUT/playback.txt" 2>&1 ||
    echo "run.sh: the playback benchmark failed" >&2
else
  echo "run.sh: no build/windows/qmvplaybench.exe: playback is left out" >&2
fi
if [[ -f $NATIVE/python/qmv/__init__.py ]]; then
  echo "running bench_python.py ..." >&2
  QMV_BUILD_DIR=$NATIVE /usr/bin/python3 bench/bench_python.py $([[ $QUICK == 1 ]] && echo --quick) \
    --json "$OUT/python.json" >"$OUT/python.txt" 2>&1 || { cat "$OUT/python.txt" >&2; echo "run.sh: bench_python.py failed" >&2; }
else
  echo "run.sh: no Python module in $NATIVE (QMV_PYTHON off): python is left out" >&2
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)" >>"$OUT/load"

python3 - "$OUT" <<'PY'
import json, os, re, sys
out = sys.argv[1]
rows = []  # (area, what, value, baseline, ratio)

def bench(name):
    try:
        with open(os.path.join(out, name + ".json")) as f:
            data = json.load(f)
    except (OSError, ValueError):
        return {}
    times = {}
    for b in data.get("benchmarks", []):
        if b.get("error_occurred"):
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        times[b["name"].replace("/real_time", "")] = b["real_time"] * scale  # ms
    return times

def add(area, what, value, baseline, unit="ms"):
    if value is None or baseline is None or baseline == 0:
        rows.append((area, what, "-", "-", "missing"))
        return
    rows.append((area, what, f"{value:.3f} {unit}", f"{baseline:.3f} {unit}", f"{value / baseline:.2f}"))

t = bench("bench_pixelmap")
for depth in ("8", "16"):
    add("mapping", f"{depth}-bit 1024^2 / memcpy", t.get(f"BM_MapIntensity/{depth}"), t.get(f"BM_CopyRaw/{depth}"))
t = bench("bench_demosaic")
for kind in ("FourColumn", "Bayer"):
    add("demosaic", f"{kind} 1024^2 / memcpy", t.get(f"BM_Demosaic{kind}"), t.get("BM_Memcpy"))
t = bench("bench_decode")
add("decoding", "1024^2 12-bit / opj_decompress", t.get("BM_DecodeFrame"), t.get("BM_OpjDecompress"))
t = bench("bench_loader")
small, large = t.get("BM_LoadMovie/1000"), t.get("BM_LoadMovie/100000")
add("loading", "per record, 100000 / 1000 frames", large / 100000 * 1e3 if large else None,
    small / 1000 * 1e3 if small else None, "us")

try:
    text = open(os.path.join(out, "export.txt")).read()
except OSError:
    text = ""
m = re.search(r"median wall: jobs 1 ([\d.]+) s, jobs 2 ([\d.]+) s(?:, opj_decompress ([\d.]+) s)?", text)
if m:
    add("export", "--jobs 2 / --jobs 1 wall", float(m.group(2)), float(m.group(1)), "s")
    if m.group(3):
        add("export", "--jobs 2 / opj_decompress -threads 2", float(m.group(2)), float(m.group(3)), "s")
else:
    add("export", "--jobs 2 / --jobs 1 wall", None, None)

try:
    text = open(os.path.join(out, "tiff.txt")).read()
except OSError:
    text = ""
t = {m.group(1): float(m.group(2)) for m in re.finditer(r"^(\w+)\s+median wall\s+([\d.]+) s", text, re.M)}
for kind, what in (("tiff", "stack, uncompressed / bin files"), ("deflate", "stack, deflate / bin files"),
                   ("lzw", "stack, lzw / bin files")):
    add("tiff", what, t.get(kind), t.get("bin"), "s")

try:
    text = open(os.path.join(out, "trace.txt")).read()
except OSError:
    text = ""
frames = re.search(r"(\d+) raw frames and (\d+) JPEG-2000 frames", text)
for name, what in (("raw", "raw 16^2 / export --all bin"), ("j2k tiles 256", "j2k 32^2 tiled / export"),
                   ("j2k untiled", "j2k 32^2 untiled / export")):
    m = re.search(r"^" + re.escape(name) + r": trace ([\d.]+) s, export ([\d.]+) s", text, re.M)
    if frames:
        what = what.replace("^2", "^2 x " + frames.group(1 if name == "raw" else 2), 1)
    add("trace", what, float(m.group(1)) if m else None, float(m.group(2)) if m else None, "s")
m = re.search(r"first point of a background trace over (\d+) raw frames: ([\d.]+) s", text)
add("trace", f"first point of {m.group(1) if m else '?'} raw frames / 0.2 s", float(m.group(2)) * 1e3 if m else None,
    200.0)

try:
    text = open(os.path.join(out, "playback.txt")).read()
except OSError:
    text = None
if text is not None:
    c = re.search(r"ceiling is ([\d.]+) frames per second", text)
    ceiling = float(c.group(1)) if c else None
    found = False
    for line in text.splitlines():
        p = re.match(r"(\w+)\s+([\d.]+)\s+[\d.]+\s+[\d.]+\s+[\d.]+ \|", line)
        if p and ceiling:
            found = True
            rows.append(("playback", f"{p.group(1)} shown per s / ceiling", f"{float(p.group(2)):.1f} fps",
                         f"{ceiling:.1f} fps", f"{float(p.group(2)) / ceiling:.2f}"))
    if not found:
        add("playback", "frames shown per second", None, None)

try:
    with open(os.path.join(out, "python.json")) as f:
        py = json.load(f)
except (OSError, ValueError):
    py = None
if py is not None:
    for key, what in (("slice", "movie[a:b] raw / numpy.fromfile"), ("to_dask", "JP2 to_dask 2 workers / loop"),
                      ("campaign", "traces 40 movies, 2 workers / 1"),
                      ("trace", "trace 16^2 x 60 JP2 1024^2, all / jobs=1")):
        v = py.get(key, {})
        add("python", what, v.get("measured_s"), v.get("baseline_s"), "s")

widths = [max(len(str(r[i])) for r in rows + [("area", "what", "measured", "baseline", "ratio")]) for i in range(5)]
def show(r):
    print("  ".join(str(v).ljust(w) if i < 2 else str(v).rjust(w) for i, (v, w) in enumerate(zip(r, widths))))
show(("area", "what", "measured", "baseline", "ratio"))
show(tuple("-" * w for w in widths))
for r in rows:
    show(r)
print(open(os.path.join(out, "load")).read().strip().replace("\n", "; "))
if text:
    print("\nplayback breakdown (ms per frame):")
    print("\n".join(l for l in text.splitlines() if not l.startswith(("wine", "Sleep("))))
PY

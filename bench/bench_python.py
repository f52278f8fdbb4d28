#!/usr/bin/env python3
"""Speed of the Python module qmv, each figure against a baseline measured
in the same run:

  slice     movie[a:b] of raw 16-bit frames / numpy.fromfile of the same bytes
            (target: at least 0.5 x its speed)
  to_dask   JPEG-2000 frames through to_dask() on a LocalCluster of 2 workers /
            a single-threaded loop of movie[k] (target: at least 1.6 x faster)
  campaign  campaign.traces over 40 JPEG-2000 movies, 2 workers / 1 worker
            (target: at least 1.6 x faster)
  trace     Movie.trace of a 16 x 16 region over 60 JPEG-2000 frames of
            1024 x 1024, jobs=None (every core) / jobs=1
            (target: at least 1.6 x faster on two cores)

Each time is the best of a few runs. Needs build/native (the module and
qmvwrite): bench/bench_python.py [--quick] [--json FILE] [--only NAME ...].
Uses the module in
the build tree (or QMV_BUILD_DIR).
"""

import argparse
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
BUILD = pathlib.Path(os.environ.get("QMV_BUILD_DIR", ROOT / "build" / "native")).resolve()
sys.path.insert(0, str(BUILD / "python"))

import numpy as np  # noqa: E402

import qmv  # noqa: E402
import qmv.campaign  # noqa: E402


def best(function, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        function()
        times.append(time.perf_counter() - start)
    return min(times)


def write(path, **options):
    args = [str(BUILD / "qmvwrite"), str(path)]
    for key, value in options.items():
        args += ["--" + key, str(value)]
    subprocess.run(args, check=True)
    return str(path)


NAMES = ["slice", "to_dask", "campaign", "trace"]


def alternating(functions, repeats):
    """The best time of each of `functions`, run in turns so that a change
    of the machine's load falls on all of them alike."""
    times = [[] for _ in functions]
    for _ in range(repeats):
        for function, kept in zip(functions, times):
            start = time.perf_counter()
            function()
            kept.append(time.perf_counter() - start)
    return [min(kept) for kept in times]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="smaller movies, fewer runs")
    parser.add_argument("--json", help="also write the figures to this file")
    parser.add_argument("--only", nargs="+", choices=NAMES, default=NAMES, metavar="NAME",
                        help="run only these: " + ", ".join(NAMES))
    args = parser.parse_args()
    repeats = 2 if args.quick else 4

    figures = {}
    with tempfile.TemporaryDirectory(prefix="qmvbench-py.") as folder:
        folder = pathlib.Path(folder)

        if "slice" in args.only:
            slice_figure(folder, args, repeats, figures)
        if "to_dask" in args.only:
            to_dask_figure(folder, args, repeats, figures)
        if "campaign" in args.only:
            campaign_figure(folder, args, repeats, figures)
        if "trace" in args.only:
            trace_figure(folder, repeats, figures)

    rows = {
        "slice": ("movie[a:b] raw 16-bit / numpy.fromfile", "speed >= 0.5 x"),
        "to_dask": ("JP2 to_dask, 2 workers / loop of movie[k]", "speed >= 1.6 x"),
        "campaign": ("traces of 40 movies, 2 workers / 1", "speed >= 1.6 x"),
        "trace": ("trace 16^2 x 60 JP2 1024^2, jobs=None / 1", "speed >= 1.6 x"),
    }
    for name, (measured, baseline) in figures.items():
        what, target = rows[name]
        print(f"{name:9} {what:45} {measured * 1e3:9.1f} ms {baseline * 1e3:9.1f} ms  speed {baseline / measured:5.2f} x"
              f"  (target {target})")
    print(f"cores: {os.cpu_count()}, load: {' '.join(open('/proc/loadavg').read().split()[:3])}")
    if args.json:
        with open(args.json, "w") as f:
            json.dump({k: {"measured_s": v[0], "baseline_s": v[1]} for k, v in figures.items()}, f)


def slice_figure(folder, args, repeats, figures):
    # movie[a:b] against numpy.fromfile of the bytes from the first
    # payload to the end of the last.
    frames = 40 if args.quick else 100
    raw = write(folder / "raw.qmv", size="512x512", depth=16, frames=frames)
    movie = qmv.open(raw)
    a, b = 0, frames
    first = 286 + 12
    span = (b - a) * (512 * 512 * 2 + 12) - 12
    movie[a:b]  # the file in the page cache for both
    t_movie = best(lambda: movie[a:b], repeats * 2)
    t_numpy = best(lambda: np.fromfile(raw, dtype=np.uint8, count=span, offset=first), repeats * 2)
    figures["slice"] = (t_movie, t_numpy)
    print(f"slice: {t_movie * 1e3:.1f} ms, numpy.fromfile {t_numpy * 1e3:.1f} ms", file=sys.stderr)


def to_dask_figure(folder, args, repeats, figures):
    # JPEG-2000 frames: dask on two worker processes against one loop.
    from dask.distributed import Client

    frames = 24 if args.quick else 48
    jp2 = write(folder / "jp2.qmv", size="512x512", depth=12, codec="jp2", frames=frames)
    movie = qmv.open(jp2)
    t_loop = best(lambda: [movie[k] for k in range(len(movie))], repeats)
    with qmv.campaign.local_cluster(n_workers=2, threads_per_worker=1, processes=True) as cluster, \
            Client(cluster) as client:
        runs = iter(range(repeats + 1))
        # A fresh name each run: the scheduler may still hold the last
        # run's results under the same keys.
        compute = lambda: client.compute(movie.to_dask(frames_per_chunk=4, name=f"bench-{next(runs)}")).result()
        compute()  # workers warm: the module imported, the index loaded
        t_dask = best(compute, repeats)
    figures["to_dask"] = (t_dask, t_loop)
    print(f"to_dask: {t_dask * 1e3:.1f} ms, loop {t_loop * 1e3:.1f} ms", file=sys.stderr)


def campaign_figure(folder, args, repeats, figures):
    # campaign.traces over 40 movies, two workers against one.
    from dask.distributed import Client

    frames = 6 if args.quick else 12
    one = write(folder / "shot0.qmv", size="512x512", depth=12, codec="jp2", frames=frames)
    paths = [one]
    for i in range(1, 40):
        paths.append(str(folder / f"shot{i}.qmv"))
        shutil.copyfile(one, paths[-1])
    region = (128, 128, 256, 256)
    timing = {}
    for workers in (1, 2):
        with qmv.campaign.local_cluster(n_workers=workers, threads_per_worker=1, processes=True) as cluster, \
                Client(cluster) as client:
            qmv.campaign.traces(paths[:4], region, client)
            timing[workers] = best(lambda: qmv.campaign.traces(paths, region, client), repeats)
    figures["campaign"] = (timing[2], timing[1])


def trace_figure(folder, repeats, figures):
    # Movie.trace of a small region over large JPEG-2000 frames: the
    # core's workers on every core against one thread. Only the region
    # is decoded, so each frame costs little and the workers' sharing
    # of the frames shows.
    path = write(folder / "trace.qmv", size="1024x1024", depth=12, codec="jp2", frames=60)
    movie = qmv.open(path)
    region = (504, 504, 16, 16)
    assert movie.trace(region, jobs=None).equals(movie.trace(region, jobs=1))  # and the file is in the page cache
    t_all, t_one = alternating([lambda: movie.trace(region, jobs=None), lambda: movie.trace(region, jobs=1)],
                               repeats + 1)
    figures["trace"] = (t_all, t_one)
    print(f"trace: jobs=None {t_all * 1e3:.1f} ms, jobs=1 {t_one * 1e3:.1f} ms, ratio {t_one / t_all:.2f}",
          file=sys.stderr)


if __name__ == "__main__":
    main()

"""Time traces of one region over many movies, on a Dask cluster.

    import qmv.campaign
    table = qmv.campaign.traces(glob.glob("/data/campaign7/*.qmv"), region=(100, 80, 32, 32))

gives one row per frame of every movie: path, shot, frame, time, pixels,
mean, std, min, max, error. A movie that cannot be read gives one row with
its message in `error` (the other columns empty) and does not stop the
others; a frame that cannot be read gives its row with the message and no
statistics.

Each movie is one task (or, with frames_per_chunk, one task per chunk of
frames); a task gets a path and a region and returns the statistics of its
frames, so no frame ever travels between processes.

Where it runs:

- no client: a dask.distributed LocalCluster of threads in this process
  (one per core), started for the call and shut down after it;
- a LocalCluster of your own, for instance of worker processes (a script
  that starts worker processes needs the usual `if __name__ == "__main__":`
  guard, since each worker imports it again):
      from dask.distributed import Client, LocalCluster
      if __name__ == "__main__":
          with LocalCluster(n_workers=8, threads_per_worker=1) as cluster, Client(cluster) as client:
              table = qmv.campaign.traces(paths, region, client=client)
- a running scheduler (dask-scheduler on one host, dask-worker on others):
      client = Client("tcp://scheduler-host:8786")
- a batch system, with dask-jobqueue (not a Debian package; install it in
  the cluster's own Python environment):
      from dask_jobqueue import SLURMCluster
      cluster = SLURMCluster(cores=8, memory="16GB", walltime="01:00:00")
      cluster.scale(jobs=10)
      client = Client(cluster)

Every worker needs the qmv module and read access to the movies under the
same paths.

From a shell:
    python3 -m qmv.campaign --region X,Y,W,H --out traces.csv GLOB...
"""

import argparse
import contextlib
import glob
import os
import sys

import numpy as np

from ._movie import _opened_movie
from ._qmv import QmvError

COLUMNS = ["path", "shot", "frame", "time", "pixels", "mean", "std", "min", "max", "error"]


def _table(path, shot, trace, errors):
    import pandas as pd

    n = len(trace["frame"])
    missing = ~trace["ok"]

    def counts(name):
        return pd.arrays.IntegerArray(trace[name].astype(np.int64), missing.copy())

    return pd.DataFrame({
        "path": [path] * n,
        "shot": pd.array([shot] * n, dtype="Int64"),
        "frame": pd.array(trace["frame"], dtype="Int64"),
        "time": trace["time"],
        "pixels": counts("pixels"),
        "mean": trace["mean"],
        "std": trace["std"],
        "min": counts("min"),
        "max": counts("max"),
        "error": pd.array(errors, dtype="string"),
    }, columns=COLUMNS)


def _failed_movie(path, message):
    import pandas as pd

    return pd.DataFrame({
        "path": [path],
        "shot": pd.array([None], dtype="Int64"),
        "frame": pd.array([None], dtype="Int64"),
        "time": [np.nan],
        "pixels": pd.array([None], dtype="Int64"),
        "mean": [np.nan],
        "std": [np.nan],
        "min": pd.array([None], dtype="Int64"),
        "max": pd.array([None], dtype="Int64"),
        "error": pd.array([message], dtype="string"),
    }, columns=COLUMNS)


def local_cluster(**options):
    """A dask.distributed LocalCluster with `options`, without a dashboard and
    with its scheduler's web endpoints on a free port (two clusters on one
    machine do not compete for the usual port)."""
    from dask.distributed import LocalCluster

    options.setdefault("dashboard_address", None)
    options.setdefault("scheduler_kwargs", {"dashboard_address": ":0"})
    return LocalCluster(**options)


def _frame_count(path):
    """The number of frames of a movie, or its message."""
    try:
        return _opened_movie(path).frames
    except (QmvError, OSError) as e:
        return str(e)


def trace_task(path, region, start=0, stop=None):
    """The statistics of `region` in frames start .. stop - 1 (default: all)
    of the movie at `path`, a pandas DataFrame of COLUMNS. Never raises for a
    movie or a frame that cannot be read, nor for a movie whose frames the
    region misses altogether: the message goes into `error`. The frames are
    read on the task's own thread: the cluster's workers are the
    parallelism."""
    try:
        movie = _opened_movie(path)
    except (QmvError, OSError) as e:
        return _failed_movie(path, str(e))
    stop = movie.frames if stop is None else min(stop, movie.frames)
    numbers = np.arange(start, stop, dtype=np.int64)
    try:
        trace, errors = movie.trace(numbers, *region, jobs=1)
    except ValueError as e:
        return _failed_movie(path, str(e))
    return _table(path, movie.header["Shot"], trace, errors)


def traces(paths, region, client=None, frames_per_chunk=None):
    """The time trace of `region` = (x, y, width, height) (image pixels, x to
    the right and y down from the top-left pixel; the part inside each frame
    counts) in every frame of every movie in `paths`, as one pandas
    DataFrame of COLUMNS, in the order of `paths` and frames. Runs on
    `client` (a dask.distributed Client), or on a LocalCluster of threads
    started for the call. `frames_per_chunk` splits long movies into tasks of that many
    frames; by default each movie is one task."""
    import pandas as pd

    paths = [os.fspath(p) for p in paths]
    region = tuple(int(v) for v in region)
    if len(region) != 4:
        raise ValueError("region is (x, y, width, height)")
    if frames_per_chunk is not None and frames_per_chunk < 1:
        raise ValueError("frames_per_chunk must be at least 1")
    if not paths:
        return _failed_movie("", "").iloc[0:0]
    if client is None:
        from dask.distributed import Client

        # Threads of this process: reading, decoding and the statistics run
        # without the GIL, and a script needs no __main__ guard (worker
        # processes would import the calling script again).
        with local_cluster(processes=False, n_workers=1, threads_per_worker=os.cpu_count() or 1) as cluster, \
                Client(cluster) as own:
            return traces(paths, region, own, frames_per_chunk)

    if frames_per_chunk is None:
        futures = client.map(trace_task, paths, region=region, pure=False)
    else:
        counts = client.gather(client.map(_frame_count, paths, pure=False))
        futures = []
        for path, count in zip(paths, counts):
            if isinstance(count, str):
                futures.append(client.submit(_failed_movie, path, count, pure=False))
                continue
            for start in range(0, count, frames_per_chunk):
                futures.append(client.submit(trace_task, path, region, start, start + frames_per_chunk, pure=False))
    pieces = client.gather(futures)
    return pd.concat(pieces, ignore_index=True)


def _unwritable(out):
    """Why the CSV file `out` cannot be written, or None: checked before
    any work, so that a run does not end in a file it cannot write."""
    folder = os.path.dirname(os.path.abspath(out))
    if os.path.isdir(out):
        return "it is a folder"
    if not os.path.isdir(folder):
        return f"the folder {folder} does not exist"
    if not os.access(folder, os.W_OK | os.X_OK):
        return f"the folder {folder} is not writable"
    return None


def _write_whole(table, out):
    """Writes `table` as CSV to `out` whole or not at all: into OUT.part,
    renamed to OUT when complete. When the write fails, OUT.part is removed
    and an older OUT stays as it was."""
    temporary = out + ".part"
    try:
        table.to_csv(temporary, index=False)
        os.replace(temporary, out)
    except BaseException:
        with contextlib.suppress(OSError):
            os.remove(temporary)
        raise


def _on_scheduler(address, work):
    """work(client) with a client of the running scheduler at `address`.

    The client runs on an event loop of its own that stays up until the
    client's stream to the scheduler has ended: closing a client stops its
    loop at once, while that stream may still wait out its send interval
    (the scheduler closes its end first), and a wait cut off that way is
    reported at exit as a "Future exception was never retrieved"."""
    from dask.distributed import Client
    from distributed.utils import LoopRunner, sync

    runner = LoopRunner()
    runner.start()
    try:
        with Client(address, loop=runner.loop) as client:
            result = work(client)
        stream = getattr(client, "scheduler_comm", None)
        if stream is not None and hasattr(stream, "abort") and hasattr(stream, "stopped"):
            sync(runner.loop, _ended, stream)
        return result
    finally:
        runner.stop()


async def _ended(stream):
    """Ends a closed client's stream and waits until its sender is done."""
    import datetime

    stream.abort()
    await stream.stopped.wait(timeout=datetime.timedelta(seconds=30))


def _region(text):
    try:
        values = tuple(int(v) for v in text.split(","))
    except ValueError:
        values = ()
    if len(values) != 4:
        raise argparse.ArgumentTypeError("the region is X,Y,W,H (four integers)")
    return values


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="python3 -m qmv.campaign",
        description="Traces a region (mean, std, min, max of its raw samples per frame) over every movie "
                    "matched, on a Dask cluster, into one CSV file.")
    parser.add_argument("--region", type=_region, required=True, metavar="X,Y,W,H",
                        help="the region in image pixels: left, top, width, height")
    parser.add_argument("--out", required=True, help="the CSV file to write")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="a running Dask scheduler (default: a local cluster for this run)")
    parser.add_argument("--workers", type=int, metavar="N", help="workers of the local cluster")
    parser.add_argument("--frames-per-chunk", type=int, metavar="N",
                        help="frames per task (default: one task per movie)")
    parser.add_argument("patterns", nargs="+", metavar="GLOB", help="movies, or patterns that match movies")
    args = parser.parse_args(argv)

    problem = _unwritable(args.out)
    if problem:
        parser.error(f"can't write {args.out}: {problem}")

    import pandas as pd
    from dask.distributed import Client

    paths = []
    for pattern in args.patterns:
        matched = sorted(glob.glob(pattern))
        paths.extend(matched if matched else [pattern])

    if args.scheduler:
        table = _on_scheduler(args.scheduler, lambda client: traces(paths, args.region, client, args.frames_per_chunk))
    else:
        with local_cluster(n_workers=args.workers, processes=True, threads_per_worker=1) as cluster, \
                Client(cluster) as client:
            table = traces(paths, args.region, client, args.frames_per_chunk)

    failed = table[table["error"].notna()]
    for path, frame, error in zip(failed["path"], failed["frame"], failed["error"]):
        where = "" if frame is None or frame is pd.NA else f" (frame {frame})"
        print(f"{path}{where}: {error}", file=sys.stderr)
    try:
        _write_whole(table, args.out)
    except OSError as e:
        print(f"{parser.prog}: can't write {args.out}: {e.strerror or e}", file=sys.stderr)
        return 1
    print(f"{len(paths)} movies, {int(table['pixels'].notna().sum())} frames traced, "
          f"{len(failed)} failures; written to {args.out}", file=sys.stderr)
    return 1 if len(failed) else 0


if __name__ == "__main__":
    sys.exit(main())

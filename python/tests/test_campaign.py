"""Region traces over many movies on a local Dask cluster of two worker
processes, with a broken movie and a damaged frame among good ones."""

import pathlib
import resource
import socket
import subprocess
import sys

import numpy as np
import pandas as pd
import pytest

import qmv
import qmv.campaign
from conftest import run, tool

REGION = (-4, 20, 16, 16)  # reaches over the left and bottom edges of 32 x 24 frames: 12 x 4 pixels inside


@pytest.fixture(scope="module")
def client():
    from dask.distributed import Client, LocalCluster

    with LocalCluster(n_workers=2, processes=True, threads_per_worker=1, dashboard_address=None,
                      scheduler_kwargs={"dashboard_address": ":0"}) as cluster, Client(cluster) as c:
        yield c


@pytest.fixture(scope="module")
def shots(make_movie, tmp_path_factory):
    folder = tmp_path_factory.mktemp("campaign")
    broken = folder / "broken.qmv"
    broken.write_text("not a movie\n")
    damaged = pathlib.Path(make_movie("campaign-damaged-source.qmv", depth=12, codec="jp2", frames=3, shot=7))
    data = bytearray(damaged.read_bytes())
    header_size = 286
    first = int.from_bytes(data[header_size:header_size + 4], "little")
    second = header_size + first
    size = int.from_bytes(data[second:second + 4], "little") - 12
    data[second + 12:second + 12 + size] = bytes(size)  # frame 1 cannot be decoded
    (folder / "damaged.qmv").write_bytes(bytes(data))
    return [
        make_movie("campaign-a.qmv", depth=12, frames=5, shot=101, seed=3),
        str(broken),
        make_movie("campaign-b.qmv", depth=16, codec="jpc", frames=4, shot=-102, seed=4),
        str(folder / "damaged.qmv"),
        make_movie("campaign-c.qmv", depth=8, frames=3, shot=103, seed=5),
    ]


def expected_rows(path):
    """The statistics of the region, computed here with NumPy."""
    movie = qmv.open(path)
    rows = []
    for k in range(len(movie)):
        try:
            inside = movie[k, 20:24, 0:12].astype(np.float64)
        except qmv.QmvError as e:
            rows.append((movie.header["Shot"], k, movie.times[k], None, str(e)))
            continue
        rows.append((movie.header["Shot"], k, movie.times[k], inside, None))
    return rows


def check(table, shots):
    assert list(table.columns) == qmv.campaign.COLUMNS
    for path in shots:
        part = table[table["path"] == path]
        if path.endswith("broken.qmv"):
            message = run(tool("qmvtool"), "info", path, check=False)[2].strip()
            assert len(part) == 1 and part["error"].iloc[0] == message
            assert part[["shot", "frame", "pixels", "min", "max"]].isna().all(axis=None)
            continue
        rows = expected_rows(path)
        assert len(part) == len(rows)
        for (_, got), (shot, frame, time, inside, error) in zip(part.iterrows(), rows):
            assert (got["shot"], got["frame"], got["time"]) == (shot, frame, time)
            if inside is None:
                assert got["error"] == error and error.startswith("Can't read frame 1 of (") and error.endswith("JPEG-2000 data is damaged")
                assert pd.isna(got["pixels"]) and np.isnan(got["mean"])
                continue
            assert pd.isna(got["error"])
            assert got["pixels"] == 48 and got["mean"] == inside.mean()
            assert got["std"] == pytest.approx(inside.std(ddof=1), rel=1e-12)
            assert (got["min"], got["max"]) == (inside.min(), inside.max())
    # In the order of the paths, each movie's frames in order.
    order = [shots.index(p) for p in table["path"]]
    assert order == sorted(order)


def test_traces_on_two_workers_report_the_broken_movie_and_go_on(client, shots):
    table = qmv.campaign.traces(shots, REGION, client)
    check(table, shots)
    by_chunks = qmv.campaign.traces(shots, REGION, client, frames_per_chunk=2)
    pd.testing.assert_frame_equal(by_chunks, table)
    # Without a client: a cluster of threads in this process, same table.
    own = qmv.campaign.traces(shots[:2], REGION)
    pd.testing.assert_frame_equal(own, table[table["path"].isin(shots[:2])].reset_index(drop=True))


def test_campaign_command_writes_the_same_table(client, shots, tmp_path):
    out = tmp_path / "traces.csv"
    done = subprocess.run([sys.executable, "-m", "qmv.campaign", "--region=" + ",".join(map(str, REGION)),
                           "--scheduler", client.scheduler.address, "--out", str(out),
                           str(pathlib.Path(shots[0]).parent / "campaign-*.qmv"), *shots[1:2]],
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 1, done.stderr  # the broken movie
    assert "broken.qmv: '" in done.stderr
    assert "Traceback" not in done.stderr and "never retrieved" not in done.stderr, done.stderr
    assert not pathlib.Path(str(out) + ".part").exists()
    table = pd.read_csv(out, dtype={"error": "string"})
    paths = sorted(str(p) for p in pathlib.Path(shots[0]).parent.glob("campaign-*.qmv")) + shots[1:2]
    assert list(table["path"].unique()) == paths
    direct = qmv.campaign.traces(paths, REGION, client)
    pd.testing.assert_frame_equal(table, direct, check_dtype=False)


def test_to_dask_on_worker_processes(client, shots):
    good, damaged = qmv.open(shots[2]), qmv.open(shots[3])
    assert np.array_equal(client.compute(good.to_dask(frames_per_chunk=3)).result(), good[:])
    # A frame that cannot be read fails its chunk with the reader's message.
    with pytest.raises(qmv.QmvError, match=r"^Can't read frame 1 of \(.*\): the JPEG-2000 data is damaged$"):
        client.compute(damaged.to_dask(frames_per_chunk=2)).result()
    assert np.array_equal(client.compute(damaged.to_dask(frames_per_chunk=2)[2:]).result(), damaged[2:])



def test_scheduler_run_ends_its_stream_before_its_loop(client, shots):
    # A client's stream to a scheduler left waiting out its send interval
    # when its loop stops ends the run with "Future exception was never
    # retrieved" on stderr; the run ends the stream first.
    used = []

    def work(own):
        used.append(own)
        return qmv.campaign.traces(shots[:1], REGION, own)

    table = qmv.campaign._on_scheduler(client.scheduler.address, work)
    assert len(table) == len(qmv.open(shots[0]))
    assert used[0].status == "closed" and used[0].scheduler_comm.stopped.is_set()


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def test_campaign_command_refuses_an_unwritable_output_before_any_work(shots, tmp_path):
    (tmp_path / "folder.csv").mkdir()
    # --out: what the message says
    cases = {
        tmp_path / "missing" / "x.csv": f"the folder {tmp_path / 'missing'} does not exist",
        tmp_path / "folder.csv": "it is a folder",
    }
    for out, why in cases.items():
        # No scheduler listens there: a run that started the work would fail
        # to connect instead.
        done = subprocess.run([sys.executable, "-m", "qmv.campaign", "--region=0,0,4,4", "--out", str(out),
                               "--scheduler", f"tcp://127.0.0.1:{closed_port()}", shots[0]],
                              capture_output=True, text=True, timeout=120)
        assert done.returncode == 2, done.stderr
        assert done.stderr.strip().endswith(f"can't write {out}: {why}"), done.stderr
        assert "Traceback" not in done.stderr


def test_campaign_command_keeps_the_old_output_when_the_write_fails(client, shots, tmp_path):
    out = tmp_path / "traces.csv"
    out.write_text("the last run's table\n")
    good = shots[:1]
    size = len(qmv.campaign.traces(good, REGION, client).to_csv(index=False))

    def small_files():
        # Writing past half the table fails (EFBIG: Python ignores SIGXFSZ).
        resource.setrlimit(resource.RLIMIT_FSIZE, (size // 2, size // 2))

    done = subprocess.run([sys.executable, "-m", "qmv.campaign", "--region=" + ",".join(map(str, REGION)),
                           "--scheduler", client.scheduler.address, "--out", str(out), *good],
                          capture_output=True, text=True, timeout=120, preexec_fn=small_files)
    assert done.returncode == 1, done.stderr
    assert done.stderr.strip().endswith(f"can't write {out}: File too large"), done.stderr
    assert "Traceback" not in done.stderr
    assert out.read_text() == "the last run's table\n"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["traces.csv"]

"""Region traces and line profiles of one movie against the same numbers
computed here with NumPy from the frames."""

import math
import os
import shutil

import numpy as np
import pytest

import qmv
from conftest import run, tool
from test_movie import KINDS, movie_of, records


def csv_rows(text, error_column=False):
    header, *lines = text.splitlines()
    cut = -1 if error_column else None  # a trace's last field, empty for a frame read
    assert not error_column or all(line.endswith(",") for line in lines)
    return header.split(","), [[float(v) for v in line.split(",")[:cut]] for line in lines]


@pytest.mark.parametrize("kind", ["raw 12-bit, odd size", "raw 8-bit", "JP2 12-bit", "Bayer 10-bit"])
def test_trace_and_profile_are_qmvtools(make_movie, kind):
    path = movie_of(make_movie, kind)
    movie = qmv.open(path)
    for options, frames in (([], slice(None)), (["--frames", "1:2"], slice(1, 3))):
        columns, rows = csv_rows(run(tool("qmvtool"), "trace", path, "--region", "3,2,9,7", *options)[1], True)
        assert columns == ["frame", "time_s", "pixels", "mean", "std", "min", "max", "error"]
        table = movie.trace((3, 2, 9, 7), frames=frames)
        # The same doubles: the CSV's shortest texts read back exactly.
        assert len(table) == len(range(len(movie))[frames]) and table.astype(float).values.tolist() == rows
    for line in ("-2,1,15,9", "10,0,0,5", "4,4,4,4"):
        columns, rows = csv_rows(run(tool("qmvtool"), "profile", path, "--line", line, "--frame", "1")[1])
        assert columns == ["position", "x", "y", "value"]
        profile = movie.profile(tuple(int(v) for v in line.split(",")), 1)
        assert profile.astype(float).values.tolist() == rows and rows


def test_trace_of_a_region(make_movie):
    movie = qmv.open(make_movie("trace.qmv", depth=16, frames=6, size="20x12", seed=9))
    frames = movie[:]
    table = movie.trace(region=(5, 3, 10, 7), frames=slice(1, None, 2))
    assert list(table.columns) == ["frame", "time", "pixels", "mean", "std", "min", "max"]
    assert list(table["frame"]) == [1, 3, 5]
    for _, row in table.iterrows():
        k = int(row["frame"])
        inside = frames[k, 3:10, 5:15].astype(np.float64)
        assert row["time"] == movie.times[k] and row["pixels"] == 70
        assert row["mean"] == inside.mean() and row["std"] == pytest.approx(inside.std(ddof=1), rel=1e-12)
        assert (row["min"], row["max"]) == (inside.min(), inside.max())
    # Clipped to the frame; wholly outside it, refused (the texts are
    # qmvtool's: test_region_or_line_outside_the_frame_is_refused_as_qmvtool_refuses_it).
    whole = movie.trace((-100, -100, 1000, 1000), frames=-1).iloc[0]
    assert whole["pixels"] == 240 and whole["max"] == frames[-1].max() and whole["mean"] == frames[-1].mean()
    with pytest.raises(ValueError):
        movie.trace((20, 0, 5, 5), frames=0)
    for empty in ((2, 2, 0, 5), (2, 2, 5, -1)):
        with pytest.raises(ValueError, match="^a region's width and height are at least 1$"):
            movie.trace(empty)
    with pytest.raises(IndexError):
        movie.trace((0, 0, 1, 1), frames=[6])


def test_trace_of_a_damaged_movie(make_movie, tmp_path):
    source = make_movie("trace-damaged-source.qmv", depth=12, codec="jpc", frames=3)
    data = bytearray(open(source, "rb").read())
    _, offset, size = records(source)[1]
    data[offset:offset + size] = bytes(size)
    damaged = tmp_path / "damaged.qmv"
    damaged.write_bytes(bytes(data))
    movie = qmv.open(damaged)
    with pytest.raises(qmv.QmvError, match=r"^Can't read frame 1 of \(.*\): the JPEG-2000 data is damaged$"):
        movie.trace((0, 0, 4, 4))
    with pytest.raises(qmv.QmvError, match=r"^Can't read frame 1 of \(.*\): the JPEG-2000 data is damaged$"):
        movie.profile((0, 0, 3, 3), 1)
    table = movie.trace((0, 0, 4, 4), errors="skip")
    assert list(table["frame"]) == [0, 2]
    assert list(table["mean"]) == [movie[k, 0:4, 0:4].mean() for k in (0, 2)]


def test_line_profiles(make_movie):
    movie = qmv.open(make_movie("profile.qmv", depth=12, frames=2, size="16x8", seed=11))
    frame = movie[1]
    across = movie.profile((2, 5, 12, 5), 1)
    assert list(across.columns) == ["position", "x", "y", "value"]
    assert list(across["position"]) == list(range(11)) and list(across["x"]) == list(range(2, 13))
    assert list(across["y"]) == [5] * 11 and list(across["value"]) == list(frame[5, 2:13])
    back = movie.profile((12, 5, 2, 5), -1)
    assert list(back["value"]) == list(frame[5, 2:13][::-1])
    diagonal = movie.profile((0, 0, 4, 4), 1)
    assert list(diagonal["value"]) == [frame[i, i] for i in range(5)]
    assert list(diagonal["position"]) == pytest.approx([i * math.sqrt(2) for i in range(5)])
    # Points outside the frame are left out; the rest keep their positions.
    partly = movie.profile((-3, 1, 3, 1), 0)
    assert list(partly["x"]) == [0, 1, 2, 3] and list(partly["position"]) == [3, 4, 5, 6]
    assert list(partly["value"]) == list(movie[0][1, 0:4])
    with pytest.raises(IndexError):
        movie.profile((0, 0, 1, 1), 2)


def damaged_copy(source, folder, frames):
    """A copy of the movie at `source` with the payloads of `frames` zeroed."""
    data = bytearray(open(source, "rb").read())
    for k in frames:
        _, offset, size = records(source)[k]
        data[offset:offset + size] = bytes(size)
    out = folder / ("damaged-" + os.path.basename(source))
    out.write_bytes(bytes(data))
    return str(out)


def test_trace_gives_the_same_on_any_number_of_threads(make_movie, tmp_path):
    jpc = make_movie("jobs-jpc.qmv", depth=12, codec="jpc", size="40x24", frames=9, seed=5)
    raw = make_movie("jobs-raw.qmv", depth=16, size="33x17", frames=9, seed=6)
    gone = tmp_path / "gone.qmv"
    shutil.copy(raw, gone)
    movies = {  # name: (movie, the frames that cannot be read, their reason)
        "JPEG-2000, two frames damaged": (qmv.open(damaged_copy(jpc, tmp_path, [2, 6])), {2, 6},
                                          "the JPEG-2000 data is damaged"),
        "raw": (qmv.open(raw), set(), None),
        "file removed after opening": (qmv.open(gone), set(range(9)), "the movie's file cannot be opened any more"),
    }
    os.remove(gone)
    selections = [slice(None), slice(None, None, -2), slice(1, 8, 3), [5, 0, 5, 3, -1, 2], slice(4, 4), 6]
    region = (-3, 2, 12, 30)  # over the left and bottom edges
    for name, (movie, damaged, reason) in movies.items():
        for frames in selections:
            case = f"{name}, frames {frames}"
            numbers = np.atleast_1d(np.arange(len(movie))[frames])
            expected = [int(k) for k in numbers if k not in damaged]
            tables = {}
            for jobs in (None, 1, 3, 10**20):
                table = movie.trace(region, frames=frames, errors="skip", jobs=jobs)
                assert list(table["frame"]) == expected, case
                tables[jobs] = table
                failed = sorted(set(int(k) for k in numbers) & damaged)
                if failed:
                    # The first failure in the order asked for is the one raised.
                    first = next(int(k) for k in numbers if k in damaged)
                    with pytest.raises(qmv.QmvError) as caught:
                        movie.trace(region, frames=frames, jobs=jobs)
                    assert str(caught.value) == f"Can't read frame {first} of ({movie.path}): {reason}", case
                else:
                    assert movie.trace(region, frames=frames, jobs=jobs).equals(table), case
            assert all(table.equals(tables[1]) for table in tables.values()), case
            if damaged == set(range(9)):
                continue
            for _, row in tables[1].iterrows():
                inside = movie[int(row["frame"]), 2:, 0:9].astype(np.float64)
                assert row["time"] == movie.times[int(row["frame"])] and row["pixels"] == inside.size, case
                assert row["mean"] == inside.mean() and (row["min"], row["max"]) == (inside.min(), inside.max()), case


@pytest.mark.parametrize("jobs", [0, -1, 1.5, "2", True, [2]])
def test_trace_refuses_a_bad_number_of_threads(make_movie, jobs):
    movie = qmv.open(make_movie("jobs-bad.qmv", depth=8, frames=2))
    with pytest.raises(ValueError, match="^jobs must be a positive int or None$"):
        movie.trace((0, 0, 4, 4), jobs=jobs)


def test_region_or_line_outside_the_frame_is_refused_as_qmvtool_refuses_it(make_movie):
    path = make_movie("outside.qmv", depth=12, size="32x24", frames=2)
    movie = qmv.open(path)
    regions = [(-50, 0, 10, 10), (32, 0, 5, 5), (0, 24, 5, 5), (-5, -5, 5, 5),
               (-2147483648, -2147483648, 2147483647, 2147483647)]
    lines = [(-10, -10, -1, -1), (700, 0, 800, 0), (32, 0, 40, 23), (0, -1, 31, -1)]
    texts = {}
    for command, option, shapes, measure in (
            ("trace", "--region", regions, lambda shape: movie.trace(shape, jobs=2)),
            ("profile", "--line", lines, lambda shape: movie.profile(shape, 0))):
        for shape in shapes:
            status, out, err = run(tool("qmvtool"), command, path, option, ",".join(map(str, shape)), check=False)
            assert status == 2 and out == "" and err.startswith("qmvtool: ") and err.endswith("\n"), (shape, err)
            with pytest.raises(ValueError) as caught:
                measure(shape)
            assert str(caught.value) == err[len("qmvtool: "):-1], shape
            texts[shape] = str(caught.value)
    # The campaign puts the text in the movie's row and goes on.
    from qmv.campaign import trace_task

    row = trace_task(path, regions[0])
    assert len(row) == 1 and row["error"][0] == texts[regions[0]] and np.isnan(row["mean"][0])

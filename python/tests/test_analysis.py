"""Region traces and line profiles of one movie against the same numbers
computed here with NumPy from the frames."""

import math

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
    # Clipped to the frame; outside it, no pixels and no statistics.
    whole = movie.trace((-100, -100, 1000, 1000), frames=-1).iloc[0]
    assert whole["pixels"] == 240 and whole["max"] == frames[-1].max() and whole["mean"] == frames[-1].mean()
    outside = movie.trace((20, 0, 5, 5), frames=0).iloc[0]
    assert (outside["pixels"], outside["mean"], outside["min"], outside["max"]) == (0, 0, 0, 0)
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

"""qmv.align: the frames of movies in step by time, against qmvtool align's
CSV and against a search of every frame in NumPy."""

import io

import numpy as np
import pandas as pd
import pytest

import qmv
from conftest import run, tool


def times_text(times):
    return ",".join(repr(float(t)) for t in times)


def every_frame(times, t, offset):
    """The frame a movie of `times` shows at `t`, or None outside, worked out
    frame by frame as the rule says."""
    timed = np.flatnonzero(~np.isnan(times))
    if len(timed) == 0 or np.isnan(t):
        return 0
    first = timed[np.argmin(times[timed])]
    last = timed[len(timed) - 1 - np.argmax(times[timed][::-1])]
    interval = (times[last] - times[first]) / (len(timed) - 1) if len(timed) > 1 else 0.0
    if (times[first] + offset) - t > interval or t - (times[last] + offset) > interval:
        return None
    return int(np.nanargmin(np.abs(times + offset - t)))


RNG = np.random.default_rng(20261217)
MOVIES = {
    "lead": np.arange(12) * 0.75 - 1.0,
    "thrice": np.arange(30) * 0.25,
    "irregular": np.cumsum(RNG.integers(1, 40, 25)) / 64.0 - 2.0,
    "unsorted": RNG.integers(-200, 600, 20) / 64.0,
    "gaps": np.where(RNG.random(20) < 0.3, np.nan, np.arange(20) * 0.5 - 3.0),
    "single": np.array([2.0]),
}


@pytest.fixture(scope="module")
def paths(make_movie):
    return {name: make_movie(f"align_{name}.qmv", size="2x2", depth=8, times=times_text(times))
            for name, times in MOVIES.items()}


CASES = [
    (["lead", "thrice"], None),
    (["lead", "thrice", "irregular", "unsorted", "gaps", "single"], None),
    (["lead", "thrice", "irregular", "unsorted", "gaps", "single"], [1500.0, -250000.0, 0.5, 1e6, -2e6, 0]),
    (["irregular", "lead"], [-1e9, 1e9]),
    (["gaps", "unsorted", "lead"], [0, 0, 125000]),
]


@pytest.mark.parametrize("names,offsets", CASES)
def test_align_agrees_with_qmvtool(paths, names, offsets):
    table = qmv.align([paths[n] for n in names], offsets)
    args = [tool("qmvtool"), "align", *[paths[n] for n in names]]
    if offsets is not None:
        args += ["--offsets", ",".join(repr(float(o)) for o in offsets)]
    _, out, _ = run(*args)
    frames = {c: "Int64" for c in table.columns if c.endswith("_frame")}
    csv = pd.read_csv(io.StringIO(out), dtype=frames, float_precision="round_trip")
    pd.testing.assert_frame_equal(table, csv, check_exact=True)


@pytest.mark.parametrize("names,offsets", CASES)
def test_align_finds_the_nearest_frame(paths, names, offsets):
    movies = [qmv.open(paths[n]) for n in names]
    table = qmv.align(movies, offsets)
    seconds = [0.0] * len(names) if offsets is None else [o / 1e6 for o in offsets]
    lead = MOVIES[names[0]] + seconds[0]
    assert list(table.columns[:2]) == ["frame", "time_s"]
    assert table["frame"].tolist() == list(range(len(lead)))
    np.testing.assert_array_equal(table["time_s"].to_numpy(), lead)
    for k, name in enumerate(names[1:], start=2):
        times = MOVIES[name]
        want = [every_frame(times, t, seconds[k - 1]) for t in lead]
        got = table[f"m{k}_frame"]
        assert str(got.dtype) == "Int64"
        assert [None if v is pd.NA else int(v) for v in got] == want
        want_times = [np.nan if w is None else times[w] + seconds[k - 1] for w in want]
        np.testing.assert_array_equal(table[f"m{k}_time_s"].to_numpy(), np.array(want_times))
    assert any(table[c].isna().any() for c in table.columns if c.endswith("_frame"))


def test_align_refuses_bad_arguments(paths):
    a, b = paths["lead"], paths["thrice"]
    closed = qmv.open(b)
    closed.close()
    cases = [
        (([a],), "align takes at least two movies"),
        (([a, b], [0]), "offsets takes one offset per movie: 2 movies, 1 offsets"),
        (([a, b], [0, 1e9 + 1]), "offsets are microseconds from -1000000000 to 1000000000"),
        (([a, b], [0, float("nan")]), "offsets are microseconds from -1000000000 to 1000000000"),
        (([a, closed],), "the movie is closed"),
    ]
    for args, text in cases:
        with pytest.raises(ValueError, match=text):
            qmv.align(*args)
    with pytest.raises(FileNotFoundError):
        qmv.align([a, b + ".none"])

"""Kymographs: with width 1 the stacked line profiles of the frames; wider
lines against NumPy means across the line; qmvtool kymograph's TIFF and CSV
against Movie.kymograph; unreadable frames and refusals."""

import csv
import io

import numpy as np
import pytest

import qmv
from conftest import run, tool
from test_movie import records
from test_projection import read_float_tiff, spot_movie

LINES = [(3, 5, 35, 5), (2, 2, 27, 27), (36, 25, 4, 9), (-10, 12, 50, 20), (20, 3, 20, 28)]


def test_width_one_is_the_profiles_of_the_frames_stacked(make_movie):
    movie = qmv.open(spot_movie(make_movie))
    for line in LINES:
        for frames, chosen in ((None, range(24)), ((3, 20, 4), range(3, 21, 4))):
            got = movie.kymograph(line, frames=frames, jobs=2)
            want = np.stack([movie.profile(line, k)["value"].to_numpy() for k in chosen]).astype(np.float64)
            assert got.dtype == np.float64
            np.testing.assert_array_equal(got, want)


def test_a_wide_horizontal_line_is_the_mean_of_the_rows_across_it(make_movie):
    movie = qmv.open(spot_movie(make_movie))
    frames = movie[:].astype(np.float64)
    got = movie.kymograph((5, 14, 30, 14), width=5, frames=(0, 23, 2))
    np.testing.assert_allclose(got, frames[0:24:2, 12:17, 5:31].mean(axis=1), rtol=1e-12)
    # At the top edge the rows above the frame are left out.
    got = movie.kymograph((30, 1, 5, 1), width=7)
    np.testing.assert_allclose(got, frames[:, 0:5, 5:31].mean(axis=1)[:, ::-1], rtol=1e-12)


def test_qmvtools_tiff_and_csv_are_the_same_kymograph(make_movie, tmp_path):
    path = spot_movie(make_movie)
    movie = qmv.open(path)
    want = movie.kymograph((2, 2, 27, 20), width=3, frames=(1, 22, 3))
    out = tmp_path / "k.tif"
    run(tool("qmvtool"), "kymograph", path, "--line", "2,2,27,20", "--width", "3", "--frames", "1:22:3", "--out", out)
    values, description = read_float_tiff(out)
    assert description == "qmvtool kymograph: line 2,2,27,20 width 3 of frames 1-22 every 3rd"
    np.testing.assert_array_equal(values, want.astype(np.float32))

    out = tmp_path / "k.csv"
    run(tool("qmvtool"), "kymograph", path, "--line", "2,2,27,20", "--width", "3", "--frames", "1:22:3", "--out", out)
    rows = list(csv.reader(io.StringIO(out.read_text())))
    assert rows[0] == ["frame", "time_s", "position", "value"]
    body = rows[1:]
    positions = movie.profile((2, 2, 27, 20), 0)["position"].to_numpy()
    assert len(body) == want.size
    frames = list(range(1, 23, 3))
    for i, (frame, time_s, position, value) in enumerate(body):
        r, c = divmod(i, want.shape[1])
        assert int(frame) == frames[r]
        assert float(time_s) == movie.times[frames[r]]
        assert float(position) == positions[c]
        assert float(value) == want[r, c]


def test_an_unreadable_frame_is_left_out_counted_and_warned(make_movie, tmp_path):
    source = spot_movie(make_movie, 12, "jpc", 6)
    data = bytearray(open(source, "rb").read())
    _, offset, size = records(source)[2]
    data[offset:offset + size] = bytes(size)
    damaged = tmp_path / "damaged.qmv"
    damaged.write_bytes(bytes(data))
    movie = qmv.open(damaged)
    line = (1, 3, 30, 17)
    with pytest.warns(qmv.QmvWarning, match=r"^1 frame could not be read: Can't read frame 2 of"):
        got = movie.kymograph(line)
    want = np.stack([movie.profile(line, k)["value"].to_numpy() for k in (0, 1, 3, 4, 5)])
    np.testing.assert_array_equal(got, want)
    out = tmp_path / "k.tif"
    status, _, err = run(tool("qmvtool"), "kymograph", damaged, "--line", "1,3,30,17", "--out", out, check=False)
    assert status == 1
    assert "can't read frame 2 of" in err and err.endswith("qmvtool: 1 frame could not be read\n")
    values, _ = read_float_tiff(out)
    np.testing.assert_array_equal(values, want.astype(np.float32))


def test_bad_requests_are_refused_in_the_same_words_and_nothing_is_written(make_movie, tmp_path):
    path = spot_movie(make_movie)
    movie = qmv.open(path)
    cases = [
        (((50, -4, 90, -1),), {}, ["--line", "50,-4,90,-1"], 2,
         "the line 50,-4,90,-1 lies outside the frame of 40 x 30 pixels"),
        (((0, 0, 9, 9),), dict(width=4), ["--line", "0,0,9,9", "--width", "4"], 2,
         "the width must be an odd number of pixels from 1 to 51, not 4"),
        (((0, 0, 9, 9),), dict(width=53), ["--line", "0,0,9,9", "--width", "53"], 2,
         "the width must be an odd number of pixels from 1 to 51, not 53"),
        (((0, 0, 9, 9),), dict(width=-1), ["--line", "0,0,9,9", "--width", "-1"], 2,
         "the width must be an odd number of pixels from 1 to 51, not -1"),
        (((0, 0, 9, 9),), dict(frames=(0, 24)), ["--line", "0,0,9,9", "--frames", "0:24"], 1,
         f"'{path}' has frames 0 to 23; there is no frame 24"),
    ]
    for args, options, argv, code, text in cases:
        with pytest.raises(ValueError) as raised:
            movie.kymograph(*args, **options)
        assert str(raised.value) == text
        out = tmp_path / "refused.tif"
        status, _, err = run(tool("qmvtool"), "kymograph", path, *argv, "--out", out, check=False)
        assert status == code and err == f"qmvtool: {text}\n"
        assert not out.exists()
    status, _, err = run(tool("qmvtool"), "kymograph", path, "--line", "0,0,9,9", "--out", tmp_path / "k.png",
                         check=False)
    assert status == 2 and "--out takes a file name ending in .tif or .csv" in err
    assert not (tmp_path / "k.png").exists()

"""Projections of a frame range against NumPy's max, min, mean, std(ddof=1)
and median of the same frames, and qmvtool project's TIFF against them."""

import struct
import warnings

import numpy as np
import pytest

import qmv
from conftest import run, tool
from test_movie import records

STATS = ["max", "min", "mean", "std", "median"]
NUMPY = {
    "max": lambda a: a.max(axis=0),
    "min": lambda a: a.min(axis=0),
    "mean": lambda a: a.mean(axis=0, dtype=np.float64),
    "std": lambda a: a.std(axis=0, ddof=1, dtype=np.float64),
    "median": lambda a: np.median(a, axis=0),
}


def spot_movie(make_movie, depth=12, codec="raw", frames=24):
    return make_movie(f"spot-{depth}-{codec}-{frames}.qmv", size="40x30", depth=depth, codec=codec, frames=frames,
                      spot=4, seed=3)


@pytest.mark.parametrize("depth,codec", [(12, "raw"), (16, "jpc"), (8, "raw")])
@pytest.mark.parametrize("stat", STATS)
def test_every_statistic_is_numpys(make_movie, depth, codec, stat):
    movie = qmv.open(spot_movie(make_movie, depth, codec))
    frames = movie[:]
    for selection, chosen in ((None, frames), ((3, 20), frames[3:21]), ((1, 22, 3), frames[1:23:3]),
                              ((2, 17, 5), frames[2:18:5])):
        got = movie.project(stat, frames=selection)
        want = NUMPY[stat](chosen)
        assert got.shape == (30, 40)
        assert got.dtype == (movie.dtype if stat in ("max", "min") else np.float64)
        np.testing.assert_allclose(got, want, rtol=1e-12, atol=1e-9)


@pytest.mark.parametrize("stat", STATS)
def test_the_background_is_subtracted_first(make_movie, stat):
    movie = qmv.open(spot_movie(make_movie))
    frames = movie[:].astype(np.float64)
    background = frames[20:24].mean(axis=0)
    got = movie.project(stat, frames=(0, 9), background=(20, 23), jobs=2)
    assert got.dtype == np.float64
    np.testing.assert_allclose(got, NUMPY[stat](frames[0:10] - background), rtol=1e-12, atol=1e-9)


def test_one_frame_and_an_even_count(make_movie):
    movie = qmv.open(spot_movie(make_movie))
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)  # NumPy's of ddof=1 over one frame
        want = movie[5:6].std(axis=0, ddof=1)
    assert np.isnan(movie.project("std", frames=(5, 5))).all() and np.isnan(want).all()
    np.testing.assert_array_equal(movie.project("median", frames=(4, 7)), np.median(movie[4:8], axis=0))
    assert movie.project("mean", frames=(5, 5)).tolist() == movie[5].astype(np.float64).tolist()


def test_qmvtools_tiff_is_the_same_projection(make_movie, tmp_path):
    path = spot_movie(make_movie)
    movie = qmv.open(path)
    for stat in STATS:
        out = tmp_path / f"{stat}.tif"
        run(tool("qmvtool"), "project", path, "--stat", stat, "--frames", "2:21:2", "--minus-background", "0:1",
            "--out", out)
        values, description = read_float_tiff(out)
        assert description == f"qmvtool project: {stat} of frames 2-21 every 2nd, minus the mean of frames 0-1"
        np.testing.assert_array_equal(values, movie.project(stat, (2, 21, 2), (0, 1)).astype(np.float32))


def read_float_tiff(path):
    """The samples and description of an uncompressed single-page float32
    TIFF, read here from its tags."""
    data = path.read_bytes()
    assert data[:4] == b"II*\0"
    ifd, = struct.unpack_from("<I", data, 4)
    count, = struct.unpack_from("<H", data, ifd)
    tags = {}
    for i in range(count):
        tag, kind, n, value = struct.unpack_from("<HHII", data, ifd + 2 + 12 * i)
        if kind == 3 and n == 1:
            value &= 0xFFFF
        tags[tag] = (kind, n, value)
    width, height = tags[256][2], tags[257][2]
    assert tags[258][2] == 32 and tags[339][2] == 3 and tags[259][2] == 1
    _, n, at = tags[270]
    description = data[at:at + n].rstrip(b"\0").decode()
    offsets = strip_values(data, tags[273])
    sizes = strip_values(data, tags[279])
    raw = b"".join(data[o:o + s] for o, s in zip(offsets, sizes))
    return np.frombuffer(raw, "<f4").reshape(height, width), description


def strip_values(data, entry):
    kind, n, value = entry
    if n == 1:
        return [value]
    return list(struct.unpack_from(f"<{n}{'H' if kind == 3 else 'I'}", data, value))


def test_an_unreadable_frame_is_left_out_with_a_warning(make_movie, tmp_path):
    source = spot_movie(make_movie, 12, "jpc", 6)
    data = bytearray(open(source, "rb").read())
    _, offset, size = records(source)[2]
    data[offset:offset + size] = bytes(size)
    damaged = tmp_path / "damaged.qmv"
    damaged.write_bytes(bytes(data))
    movie = qmv.open(damaged)
    with pytest.warns(qmv.QmvWarning, match=r"^1 frame could not be read: Can't read frame 2 of"):
        got = movie.project("mean")
    kept = np.stack([movie[k] for k in (0, 1, 3, 4, 5)])
    np.testing.assert_allclose(got, kept.mean(axis=0), rtol=1e-12)
    with pytest.raises(qmv.QmvError, match="^the background can't be computed: none of its 1 frames could be read$"):
        with pytest.warns(qmv.QmvWarning):
            movie.project("max", background=(2, 2))


def test_bad_requests_raise_valueerror_in_qmvtools_words(make_movie):
    path = spot_movie(make_movie)
    movie = qmv.open(path)
    cases = [
        (("average",), {}, "unknown statistic 'average': use max, min, mean, std or median"),
        (("mean",), dict(frames=(5, 2)), "the frames 5:2 are reversed: the first must not come after the last"),
        (("mean",), dict(frames=(0, 5, 0)), "the step of the frames must be 1 or more"),
        (("mean",), dict(frames=(0, 24)), f"'{path}' has frames 0 to 23; there is no frame 24"),
        (("mean",), dict(background=(3, 1)),
         "the background frames 3:1 are reversed: the first must not come after the last"),
        (("mean",), dict(background=(0, 99)), f"'{path}' has frames 0 to 23; there is no frame 99"),
        (("mean",), dict(frames=(1,)), "frames takes (A, B) or (A, B, S)"),
    ]
    for args, options, text in cases:
        with pytest.raises(ValueError) as raised:
            movie.project(*args, **options)
        assert str(raised.value) == text
    # qmvtool says the same of an unknown statistic.
    status, _, err = run(tool("qmvtool"), "project", path, "--stat", "average", "--out", "x.tif", check=False)
    assert status == 2 and err.startswith("qmvtool: unknown statistic 'average': use max, min, mean, std or median\n")

"""Movies read through qmv against what qmvtool (the viewer's own code in a
command-line program) writes and prints for the same files."""

import ast
import errno
import os
import pathlib
import pickle
import re
import shutil
import struct

import numpy as np
import pytest

import qmv
from conftest import run, tool

# name: qmvwrite options
KINDS = {
    "raw 8-bit": dict(depth=8),
    "raw 3-bit": dict(depth=3, size="7x5"),
    "raw 12-bit, odd size": dict(depth=12, size="33x17"),
    "raw 16-bit": dict(depth=16),
    "Bayer 10-bit": dict(depth=10, colour=2, size="16x12"),
    "four-column 8-bit": dict(depth=8, colour=1, size="16x6"),
    "JP2 12-bit": dict(depth=12, codec="jp2", frames=4),
    "JPC 16-bit": dict(depth=16, codec="jpc", frames=3),
    "JPC 8-bit colour": dict(depth=8, codec="jpc", colour=2, size="24x16", frames=3),
}


def movie_of(make_movie, kind):
    return make_movie(re.sub(r"\W+", "-", kind) + ".qmv", **KINDS[kind])


def records(path):
    """(time, payload offset, payload size) of every record, read straight
    from the file."""
    data = pathlib.Path(path).read_bytes()
    header_size, = struct.unpack_from("<I", data, 8)
    frames, = struct.unpack_from("<I", data, 160)
    out, position = [], header_size
    for _ in range(frames):
        size, time = struct.unpack_from("<Id", data, position)
        out.append((time, position + 12, size - 12))
        position += size
    return out


def exported(movie_path, folder, *options):
    """The files `qmvtool export` writes, in frame order."""
    folder.mkdir(exist_ok=True)
    run(tool("qmvtool"), "export", movie_path, "--all", "--out", folder, *options)
    files = sorted(folder.iterdir(), key=lambda p: int(p.stem.split("_")[-1]))
    return [p.read_bytes() for p in files]


def info(path):
    """`qmvtool info`: (status, the listing as {label: value}, stderr)."""
    status, out, err = run(tool("qmvtool"), "info", path, check=False)
    listing = {}
    for line in out.splitlines():
        label, _, value = line.partition("\t")
        listing[label] = value.lstrip("\t")
    return status, listing, err.strip()


@pytest.mark.parametrize("kind", KINDS)
def test_frames_are_the_bytes_qmvtool_exports(make_movie, tmp_path, kind):
    path = movie_of(make_movie, kind)
    options = KINDS[kind]
    width, height = map(int, options.get("size", "32x24").split("x"))
    with qmv.open(path) as movie:
        assert movie.shape == (options.get("frames", 5), height, width)
        assert movie.dtype == (np.uint8 if options["depth"] <= 8 else np.uint16)
        assert movie.depth == options["depth"]
        everything = movie[:]
        files = exported(path, tmp_path / "bin", "--format", "bin")
        assert len(files) == len(movie)
        for k, data in enumerate(files):
            assert movie[k].tobytes() == data, f"frame {k}"
            assert everything[k].tobytes() == data
        # Every sample within the depth, the extremes present (the writer
        # starts each frame with 0 and 2^depth - 1).
        assert everything.max() == (1 << movie.depth) - 1 and everything.min() == 0
        if options.get("codec", "raw") == "raw":
            data = pathlib.Path(path).read_bytes()
            for k, (_, offset, size) in enumerate(records(path)):
                assert movie[k].tobytes() == data[offset:offset + size]


@pytest.mark.parametrize("kind", ["raw 16-bit", "JP2 12-bit", "Bayer 10-bit"])
def test_header_and_times_match_qmvtool_info(make_movie, kind):
    path = movie_of(make_movie, kind)
    movie = qmv.open(path)
    h = movie.header
    status, listing, _ = info(path)
    assert status == 0
    expected = {
        "Date": h["Date"],
        "Trigger": "%g s" % h["Trigger"],
        "Num frames": str(h["NumFrames"]),
        "Lens": h["Lens"],
        "Filter": h["Filter"],
        "View": h["View"],
        "Camera": h["Camera"],
        "Num taps": str(h["NumTaps"]),
        "Pixel depth": str(h["Depth"]),
        "Frame size": f"{h['Width']} x {h['Height']}",
        "Horz binning": str(h["HBin"]),
        "Left, right pixels": f"{h['Left']}, {h['Right']} (leftmost=1)",
        "Top, bottom pixels": f"{h['Top']}, {h['Bottom']} (topmost=1)",
        "Gain": "%g, %g" % h["TapGain"],
        "Offset": "%d, %d" % h["TapOffset"],
        "Pre exposure": f"{h['PreExposure']} us",
        "Exposure": f"{h['Exposure']} us",
        "Strobe pos": f"{h['StrobePos']} us",
        "Board temperature": "%.0f  C" % h["BoardTemp"],
        "CCD temperature": "%.0f  K" % h["CcdTemp"],
    }
    if h["Codec"]:
        expected["File compression"] = h["Codec"]
    for label, value in expected.items():
        assert listing.get(label) == value, label
    assert h["FileId"].startswith("QMV") and h["HeaderSize"] == 286
    assert h["Shot"] == 40123 and h["Colour"] == KINDS[kind].get("colour", 0)
    assert isinstance(h["Camera"], str)
    # The header dict is the movie's own: changing a copy changes nothing.
    h["Shot"] = 0
    assert movie.header["Shot"] == 40123

    times = [t for t, _, _ in records(path)]
    assert movie.times.dtype == np.float64
    assert list(movie.times) == times == [-0.002 + 0.0005 * k for k in range(len(movie))]
    assert int(listing["Max frame rate"].split()[0]) == int(1 / np.diff(movie.times).min() + 0.5)
    with pytest.raises(ValueError):
        movie.times[0] = 1.0


def test_slices_negative_indices_and_range(make_movie):
    path = make_movie("indexing.qmv", depth=12, frames=7, size="9x4")
    movie = qmv.open(path)
    full = np.stack([movie[k] for k in range(7)])
    assert np.array_equal(movie[:], full)
    keys = [0, 6, -1, -7, np.int64(3), slice(1, 5), slice(None, None, 2), slice(5, 0, -2), slice(-3, None),
            slice(-100, 100, 3), slice(4, 4), slice(6, 2), [0, -1, 3, 3], np.array([5, 1]),
            (2, slice(1, 3), slice(None, None, -1)), (slice(0, 7, 3), 1),
            ..., (...,), (..., 2), (-1, ...), (slice(1, 5), ..., slice(None, None, -1)), (2, ..., 1, 3),
            (..., slice(1, 3), 4), ([0, 2], 1, ...)]
    for key in keys:
        expected = full[key]
        got = movie[key]
        assert got.dtype == np.uint16 and got.shape == expected.shape, key
        assert np.array_equal(got, expected), key
    assert movie[3:3].shape == (0, 4, 9)
    assert [f.tobytes() for f in movie] == [f.tobytes() for f in full]
    for bad in (7, -8, 2**40, [0, 7], [-8], (..., ...), (0, ..., ...), (0, 1, 2, 3), (0, ..., 1, 2, 3)):
        with pytest.raises(IndexError):
            movie[bad]
    with pytest.raises(IndexError):
        movie.frame(7)
    for bad in (1.5, "0", [True, False], np.zeros((2, 2), dtype=int)):
        with pytest.raises(TypeError):
            movie[bad]
    movie.close()
    with pytest.raises(ValueError):
        movie[0]


def copy_with(path, tmp_path, name, patch):
    """A copy of the movie at `path` with `patch(bytearray)` applied."""
    data = bytearray(pathlib.Path(path).read_bytes())
    patch(data)
    out = tmp_path / name
    out.write_bytes(bytes(data))
    return str(out)


def test_refused_files_raise_the_viewers_message(make_movie, tmp_path):
    good = make_movie("good.qmv", depth=12)
    text = tmp_path / "notes.txt"
    text.write_text("just some notes about shot 40123\n")
    short = tmp_path / "short.qmv"
    short.write_bytes(b"QMV\0\0")
    refused = [
        str(tmp_path / "missing.qmv"),
        str(tmp_path),
        str(text),
        str(short),
        copy_with(good, tmp_path, "codec.qmv", lambda d: d.__setitem__(slice(12, 15), b"jp2")),
        copy_with(good, tmp_path, "depth.qmv", lambda d: d.__setitem__(slice(232, 234), struct.pack("<H", 17))),
        copy_with(good, tmp_path, "header.qmv", lambda d: d.__setitem__(slice(8, 12), struct.pack("<I", 10**6))),
        copy_with(good, tmp_path, "first-record.qmv", lambda d: d.__setitem__(slice(286, 290), b"\0\0\0\0")),
    ]
    for path in refused:
        status, _, message = info(path)
        assert status == 1 and message
        with pytest.raises(qmv.QmvError) as caught:
            qmv.open(path)
        assert str(caught.value) == message, path
        assert isinstance(caught.value, OSError)
    with pytest.raises(ValueError):
        qmv.open(good + "\0.txt")
    # No frames: the viewer refuses without a word; the module names why.
    empty = copy_with(good, tmp_path, "empty.qmv", lambda d: d.__setitem__(slice(160, 164), b"\0\0\0\0"))
    assert info(empty)[0] == 1
    with pytest.raises(qmv.QmvError, match="holds no frames"):
        qmv.open(empty)


def test_unopened_files_raise_the_oserror_of_their_cause(make_movie, tmp_path):
    good = make_movie("good.qmv", depth=12)
    (tmp_path / "notes.txt").write_text("not a folder\n")
    # path: the OSError subclass and errno that Python's own open() gives
    cases = {
        str(tmp_path / "missing.qmv"): (FileNotFoundError, errno.ENOENT),
        str(tmp_path): (IsADirectoryError, errno.EISDIR),
        str(tmp_path / "notes.txt" / "x.qmv"): (NotADirectoryError, errno.ENOTDIR),
    }
    for path, (kind, number) in cases.items():
        with pytest.raises(kind) as caught:
            qmv.open(path)
        error = caught.value
        assert isinstance(error, qmv.QmvError), path
        assert (error.errno, error.strerror, error.filename) == (number, os.strerror(number), path)
        assert str(error) == info(path)[2]  # still the viewer's message alone
        # As Dask brings it back from a worker.
        again = pickle.loads(pickle.dumps(error))
        assert type(again) is type(error)
        assert (again.errno, again.filename, str(again)) == (number, path, str(error))
    # A file that opens but is refused has no errno.
    with pytest.raises(qmv.QmvError) as caught:
        qmv.open(tmp_path / "notes.txt")
    assert type(caught.value) is qmv.QmvError and caught.value.errno is None
    assert qmv.open(pathlib.Path(good)).shape == (5, 24, 32)


def test_star_import_keeps_pythons_open():
    names = {}
    exec("from qmv import *", names)
    assert "open" not in names
    assert {"Movie", "QmvError", "QmvWarning"} <= names.keys()
    assert all(hasattr(qmv, name) for name in qmv.__all__)


class CountingReads:
    """Stands in for a movie's compiled part, counting its reads."""

    def __init__(self, inner):
        self.inner, self.reads = inner, []

    def __getattr__(self, name):
        return getattr(self.inner, name)

    def read(self, numbers):
        self.reads.append(list(numbers))
        return self.inner.read(numbers)


def test_movie_is_an_array_to_numpy_and_dask(make_movie):
    import dask.array

    movie = qmv.open(make_movie("array.qmv", depth=12, frames=6, size="7x5"))
    frames = movie[:]
    assert (movie.ndim, movie.size) == (frames.ndim, frames.size)
    movie._movie = CountingReads(movie._movie)
    got = np.asarray(movie)
    # All frames in one read, not one read per frame.
    assert movie._movie.reads == [list(range(6))]
    assert got.dtype == frames.dtype and np.array_equal(got, frames)
    as_float = np.asarray(movie, dtype=np.float32)
    assert as_float.dtype == np.float32 and np.array_equal(as_float, frames)
    assert movie.__array__(copy=True).dtype == frames.dtype
    lazy = dask.array.from_array(movie, chunks=(4, -1, 3))
    assert lazy.shape == movie.shape and lazy.dtype == movie.dtype
    assert np.array_equal(lazy.compute(scheduler="sync"), frames)


def test_type_stub_names_the_compiled_modules_contents():
    import qmv._qmv as compiled

    folder = pathlib.Path(qmv.__file__).parent
    assert (folder / "py.typed").exists()
    stub = ast.parse((folder / "_qmv.pyi").read_text())

    def names(body):
        out = set()
        for node in body:
            if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
                out.add(node.name)
            elif isinstance(node, ast.AnnAssign):
                out.add(node.target.id)
            elif isinstance(node, ast.ImportFrom):
                out.update(alias.asname for alias in node.names if alias.asname)
        return out

    public = {name for name in vars(compiled) if not name.startswith("_")} | {"__version__"}
    assert names(stub.body) == public
    movie_stub = next(node for node in stub.body if isinstance(node, ast.ClassDef) and node.name == "Movie")
    members = {name for name in vars(compiled.Movie) if not name.startswith("_")} | {"__init__"}
    assert names(movie_stub.body) == members


def test_cut_off_last_record_opens_the_frames_before_it(make_movie, tmp_path):
    good = make_movie("good.qmv", depth=12)
    cut = copy_with(good, tmp_path, "cut.qmv", lambda d: d.__delitem__(slice(len(d) - 10, None)))
    status, _, message = info(cut)
    assert status == 0 and "cut off" in message
    with pytest.warns(qmv.QmvWarning) as warned:
        movie = qmv.open(cut)
    assert [str(w.message) for w in warned] == [message]
    assert len(movie) == 4 and movie.header["NumFrames"] == 4
    assert np.array_equal(movie[:], qmv.open(good)[:4])


def test_damaged_frames_fail_alone(make_movie, tmp_path):
    good = make_movie("damaged-source.qmv", depth=12, codec="jp2", frames=4)
    (_, offset, size) = records(good)[1]
    damaged = copy_with(good, tmp_path, "damaged.qmv",
                        lambda d: d.__setitem__(slice(offset, offset + size), bytes(size)))
    movie = qmv.open(damaged)
    assert len(movie) == 4
    with pytest.raises(qmv.QmvError) as caught:
        movie[1]
    assert str(caught.value) == f"Can't read frame 1 of ({damaged}): the JPEG-2000 data is damaged"
    with pytest.raises(qmv.QmvError):
        movie[0:3]
    assert np.array_equal(movie[::2], qmv.open(good)[::2])
    assert run(tool("qmvtool"), "export", damaged, "--format", "bin", "--frame", "1", "--out", tmp_path,
               check=False)[0] == 1

    # A file cut short after it was opened loses its last frame, not the rest.
    raw = pathlib.Path(tmp_path / "shrinking.qmv")
    shutil.copy(make_movie("good.qmv", depth=12), raw)
    movie = qmv.open(raw)
    with open(raw, "r+b") as f:
        f.truncate(os.path.getsize(raw) - 1)
    with pytest.raises(qmv.QmvError, match=r"^Can't read frame 4 of \(.*\): the movie's file has been cut short since it was opened$"):
        movie[-1]
    assert movie[3].shape == (24, 32)


def test_hostile_corpus_is_refused_cleanly_in_bounded_time_and_memory(tmp_path):
    corpus = tmp_path / "corpus"
    run(tool("qmvcorpus"), corpus)
    names = sorted(p.name for p in corpus.iterdir())
    assert names
    # Every file in a child process of limited memory and time: each opens
    # or raises QmvError, and every frame of an opened one reads or raises
    # QmvError; nothing else may happen.
    script = tmp_path / "read_all.py"
    script.write_text(
        "import resource, sys, os\n"
        "resource.setrlimit(resource.RLIMIT_AS, (3 << 30, 3 << 30))\n"
        "import qmv, warnings\n"
        "warnings.simplefilter('ignore')\n"
        "for path in sys.argv[1:]:\n"
        "    try:\n"
        "        movie = qmv.open(path)\n"
        "    except qmv.QmvError as e:\n"
        "        print('refused', os.path.basename(path), e, flush=True)\n"
        "        continue\n"
        "    bad = 0\n"
        "    for k in range(len(movie)):\n"
        "        try:\n"
        "            movie[k]\n"
        "        except qmv.QmvError:\n"
        "            bad += 1\n"
        "    print('opened', os.path.basename(path), len(movie), bad, flush=True)\n")
    import subprocess
    import sys

    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    done = subprocess.run([sys.executable, str(script)] + [str(corpus / n) for n in names], capture_output=True,
                          text=True, timeout=120, env=env)
    assert done.returncode == 0, done.stderr
    outcome = {line.split()[1]: line.split()[0] for line in done.stdout.splitlines()}
    assert sorted(outcome) == names
    # The module refuses exactly what the viewer refuses.
    for name in names:
        status = info(corpus / name)[0]
        assert outcome[name] == ("opened" if status == 0 else "refused"), name


@pytest.mark.parametrize("kind", ["Bayer 10-bit", "four-column 8-bit", "JPC 8-bit colour"])
def test_colour_frames_are_the_viewers_demosaic(make_movie, tmp_path, kind):
    path = movie_of(make_movie, kind)
    movie = qmv.open(path)
    top = (1 << movie.depth) - 1
    for window, options in [(None, ["--min", "0", "--max", str(top)]),
                            ((top // 5, top // 2), ["--min", str(top // 5), "--max", str(top // 2)])]:
        bmps = exported(path, tmp_path / f"bmp{len(options[1])}{options[3]}", "--format", "bmp", *options)
        for k, bmp in enumerate(bmps):
            offset, = struct.unpack_from("<I", bmp, 10)
            width, height = struct.unpack_from("<ii", bmp, 18)
            stride = (3 * width + 3) & ~3
            rows = np.frombuffer(bmp, np.uint8, stride * height, offset).reshape(height, stride)[:, :3 * width]
            expected = rows.reshape(height, width, 3)[::-1, :, ::-1]  # top row first, red green blue
            got = movie.frame(k, window=window)
            assert got.dtype == np.uint8 and got.shape == (movie.shape[1], movie.shape[2], 3)
            assert np.array_equal(got, expected), (k, window)
    assert np.array_equal(movie.frame(-1, demosaic=False), movie[-1])


def test_monochrome_frame_is_the_raw_frame(make_movie):
    movie = qmv.open(movie_of(make_movie, "raw 12-bit, odd size"))
    assert np.array_equal(movie.frame(2), movie[2])


@pytest.mark.parametrize("kind", ["JP2 12-bit", "raw 12-bit, odd size"])
def test_to_dask_equals_the_eager_read(make_movie, kind):
    import dask

    movie = qmv.open(movie_of(make_movie, kind))
    frames = movie[:]
    lazy = movie.to_dask(frames_per_chunk=3)
    assert lazy.shape == movie.shape and lazy.dtype == movie.dtype
    assert lazy.chunks[0] == tuple(min(3, len(movie) - s) for s in range(0, len(movie), 3))
    # Each task carries the path and its frame range, nothing more.
    for task in dict(lazy.dask).values():
        assert len(pickle.dumps(task)) < 400
    with dask.config.set(scheduler="threads"):
        assert np.array_equal(lazy.compute(), frames)
        assert np.array_equal(lazy[1:-1:2, 2:5].compute(), frames[1:-1:2, 2:5])
        assert float(lazy.mean().compute()) == pytest.approx(frames.mean())
    again = pickle.loads(pickle.dumps(movie))
    assert again.path == movie.path and np.array_equal(again[-1], frames[-1])
    with pytest.raises(ValueError):
        movie.to_dask(frames_per_chunk=0)


def test_opened_movie_cache_sees_a_rewritten_file(make_movie, tmp_path):
    from qmv._movie import read_frame_range

    from qmv.campaign import trace_task

    first = pathlib.Path(make_movie("cache-first.qmv", depth=12, frames=5, seed=1, shot=1))
    same_size = pathlib.Path(make_movie("cache-same-size.qmv", depth=12, frames=5, seed=2, shot=2))
    other_size = pathlib.Path(make_movie("cache-other-size.qmv", depth=12, frames=6, seed=3, shot=3))
    assert first.stat().st_size == same_size.stat().st_size != other_size.stat().st_size

    def in_place(path, source, before):
        path.write_bytes(source.read_bytes())
        return None

    def renamed_over(path, source, before):
        # The old file stays alive (held open), so its inode is not reused.
        held = open(path, "rb")
        shutil.copy(source, path.with_suffix(".new"))
        os.utime(path.with_suffix(".new"), ns=(before.st_atime_ns, before.st_mtime_ns))
        os.replace(path.with_suffix(".new"), path)
        return held

    # the new movie, how it is written, its time of change
    cases = {
        "same size, later time": (same_size, in_place, 10**9),
        "other size, same time": (other_size, in_place, 0),
        "another file, same size and time": (same_size, renamed_over, 0),
    }
    for case, (source, rewrite, later) in cases.items():
        path = tmp_path / (re.sub(r"\W+", "-", case) + ".qmv")
        shutil.copy(first, path)
        before = path.stat()
        assert np.array_equal(read_frame_range(str(path), 0, 5), qmv.open(first)[:]), case
        assert set(trace_task(str(path), (0, 0, 4, 4))["shot"]) == {1}
        held = rewrite(path, source, before)
        os.utime(path, ns=(before.st_atime_ns, before.st_mtime_ns + later))
        try:
            expected = qmv.open(source)[:]
            assert np.array_equal(read_frame_range(str(path), 0, len(expected)), expected), case
            # The campaign's task sees the new header (a raw movie of the
            # same layout would give the new frames even from the old index).
            assert list(trace_task(str(path), (0, 0, 4, 4))["shot"]) == [qmv.open(source).header["Shot"]] * len(expected)
            # A task of a fresh dask array of the movie reads the new file too.
            assert np.array_equal(qmv.open(path).to_dask(frames_per_chunk=2).compute(scheduler="sync"), expected)
        finally:
            if held:
                held.close()

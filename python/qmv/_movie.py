"""The Movie class: one QMV movie, its header, frame times and frames."""

from __future__ import annotations

import collections
import operator
import os
import threading
import warnings
from typing import Any, Iterator, Optional, Tuple, Union

import numpy as np

from . import _qmv


class QmvWarning(UserWarning):
    """The loader's note about a movie it still opened: a record it could
    not read, after which the movie ends."""


def open(path: Union[str, bytes, os.PathLike]) -> Movie:
    """Opens the QMV movie at `path` (a str, bytes or path object) as the
    viewer does: the header is checked and the frame index built; no frame
    is read yet. Raises QmvError with the viewer's message when the viewer
    would refuse the file; warns (QmvWarning) when it opens a movie cut
    short. The Movie is also a context manager. A file that cannot be opened
    at all raises a QmvError that is also the OSError of its cause
    (FileNotFoundError, IsADirectoryError, PermissionError, ...), with
    errno and filename set."""
    return Movie(path)


class Movie:
    """A QMV movie. Frames are read on demand, each read opening the file
    for itself, so a Movie holds no open file and may be read from several
    threads at once (reading and decoding run without the GIL).

    movie[k] is frame k (negative counts from the end) as a 2-D array of the
    raw samples, exactly the bytes `qmvtool export --format bin` writes;
    movie[a:b:s] and movie[[i, j, ...]] give 3-D arrays; movie[k, rows,
    columns] crops; an Ellipsis stands for the dimensions left out, as in
    NumPy. Iterating gives the frames in order. np.asarray(movie) reads all
    frames at once, and dask.array.from_array(movie) takes it as an array."""

    def __init__(self, path: Union[str, bytes, os.PathLike]):
        self._path = os.fspath(path)
        encoded = os.fsencode(self._path)
        if b"\0" in encoded:
            raise ValueError("embedded null byte in the path")
        self._movie = _qmv.Movie(encoded)
        for note in self._movie.notes:
            warnings.warn(note, QmvWarning, stacklevel=3)
        self._header = self._movie.header
        self._times = self._movie.times
        self._times.flags.writeable = False
        self._dtype = np.dtype(np.uint8 if self._movie.depth <= 8 else np.uint16)
        self._closed = False

    # ---------------------------------------------------------- description
    @property
    def path(self) -> Union[str, bytes]:
        """The path the movie was opened with."""
        return self._path

    @property
    def header(self) -> dict:
        """The header's fields under their names (texts as str, the two-tap
        fields TapOffset and TapGain as pairs); NumFrames is the number of
        frames that can be read."""
        return dict(self._header)

    @property
    def shape(self) -> Tuple[int, int, int]:
        """(frames, height, width)."""
        return (self._movie.frames, self._movie.height, self._movie.width)

    @property
    def ndim(self) -> int:
        """3: frames, rows, columns."""
        return 3

    @property
    def size(self) -> int:
        """The number of samples in all frames."""
        frames, height, width = self.shape
        return frames * height * width

    @property
    def dtype(self) -> np.dtype:
        """uint8 for a depth of 8 bits or less, else uint16."""
        return self._dtype

    @property
    def depth(self) -> int:
        """Bits per sample, 1 to 16."""
        return self._movie.depth

    @property
    def colour(self) -> int:
        """0 for monochrome frames; 1 (four-column) or 2 (Bayer) for colour
        mosaics."""
        return self._movie.colour

    @property
    def times(self) -> np.ndarray:
        """The frame times in seconds (relative to the trigger), float64,
        read-only."""
        return self._times

    def __len__(self) -> int:
        return self._movie.frames

    def __repr__(self) -> str:
        state = "closed " if self._closed else ""
        frames, height, width = self.shape
        return (f"<{state}qmv.Movie {self._path!r}: {frames} frames of {width} x {height}, "
                f"{self.depth}-bit, shot {self._header['Shot']}>")

    # ------------------------------------------------------------- lifetime
    def close(self) -> None:
        """Marks the movie closed: later reads raise ValueError. (No file is
        held open between reads.)"""
        self._closed = True

    @property
    def closed(self) -> bool:
        return self._closed

    def __enter__(self) -> Movie:
        return self

    def __exit__(self, *exc: Any) -> bool:
        self.close()
        return False

    def __reduce__(self):
        # Pickled as its path: the receiver opens the movie itself.
        return (open, (self._path,))

    # --------------------------------------------------------------- frames
    def _numbers(self, key):
        """Frame numbers for an int, a slice or a sequence of ints, and
        whether the result is a single frame."""
        n = len(self)
        if isinstance(key, slice):
            return np.arange(*key.indices(n), dtype=np.int64), False
        try:
            k = operator.index(key)
        except TypeError:
            numbers = np.asarray(key)
            if numbers.dtype == np.bool_ or not np.issubdtype(numbers.dtype, np.integer) or numbers.ndim != 1:
                raise TypeError("frames are chosen by an int, a slice or a 1-D sequence of ints") from None
            numbers = numbers.astype(np.int64)
            bad = (numbers < -n) | (numbers >= n)
            if bad.any():
                raise IndexError(f"frame {numbers[bad][0]} is out of range (the movie has {n} frames)")
            return np.where(numbers < 0, numbers + n, numbers), False
        if not -n <= k < n:
            raise IndexError(f"frame {k} is out of range (the movie has {n} frames)")
        return np.array([k % n], dtype=np.int64), True

    def _read(self, numbers):
        if self._closed:
            raise ValueError("the movie is closed")
        return self._movie.read(numbers)

    def __getitem__(self, key: Any) -> np.ndarray:
        key = key if isinstance(key, tuple) else (key,)
        ellipses = sum(part is Ellipsis for part in key)
        if ellipses > 1:
            raise IndexError("an index can only have a single ellipsis ('...')")
        if ellipses:
            at = next(i for i, part in enumerate(key) if part is Ellipsis)
            key = key[:at] + (slice(None),) * (self.ndim + 1 - len(key)) + key[at + 1:]
        if len(key) > self.ndim:
            raise IndexError(f"too many indices: the movie has {self.ndim} dimensions, {len(key)} were given")
        key, crop = (key[0], key[1:]) if key else (slice(None), ())
        numbers, single = self._numbers(key)
        frames = self._read(numbers)
        if single:
            frames = frames[0]
        if crop:
            frames = frames[(crop if single else (slice(None),) + crop)]
        return frames

    def __array__(self, dtype: Any = None, copy: Optional[bool] = None) -> np.ndarray:
        """All frames, read at once as movie[:] reads them (always a new
        array, so `copy` asks nothing more), in `dtype` if given."""
        frames = self[:]
        return frames if dtype is None else frames.astype(dtype, copy=False)

    def __iter__(self) -> Iterator[np.ndarray]:
        for k in range(len(self)):
            yield self[k]

    def frame(self, k: int, demosaic: bool = True, window: Optional[Tuple[int, int]] = None) -> np.ndarray:
        """Frame k. For a colour-mosaic movie with `demosaic` true, the colour
        image the viewer shows: the samples mapped through the intensity
        `window` (lo, hi) to 8 bits (default: the whole range of the depth,
        0 to 2^depth - 1) and demosaiced; an array of height x width x 3,
        uint8, channels red, green, blue, top row first. Otherwise (and for
        monochrome movies) the raw frame, as movie[k]."""
        raw = self[operator.index(k)]
        if not demosaic or self.colour not in (1, 2):
            return raw
        lo, hi = (0, (1 << self.depth) - 1) if window is None else window
        return _qmv.colour_image(raw, self.colour, int(lo), int(hi))

    # ------------------------------------------------------------- analysis
    def trace(self, region: Tuple[int, int, int, int], frames: Any = slice(None), errors: str = "raise",
              jobs: Optional[int] = None):
        """The time trace of `region` = (x, y, width, height), in image pixels
        (x to the right, y down from the top-left pixel; only the part inside
        the frame counts; width and height at least 1), over `frames` (an int, a slice or a sequence of
        frame numbers, in any order): a pandas DataFrame with one row per
        frame, in the order of `frames`, columns frame, time (seconds),
        pixels, mean, std (the sample standard deviation), min, max of the raw
        samples, the numbers of the viewer's region statistics. A frame that
        cannot be read raises QmvError, or with errors="skip" is left out.
        A region wholly outside the frame raises ValueError, in the words
        qmvtool uses. The frames are read and measured by `jobs` threads
        (a positive int, more than 256 taken as 256; None: one per core),
        without the GIL."""
        import pandas as pd

        if errors not in ("raise", "skip"):
            raise ValueError('errors is "raise" or "skip"')
        workers = _jobs(jobs)
        x, y, width, height = (operator.index(v) for v in region)
        if width < 1 or height < 1:
            raise ValueError("a region's width and height are at least 1")
        numbers, _ = self._numbers(frames)
        if self._closed:
            raise ValueError("the movie is closed")
        values, failures = self._movie.trace(numbers, x, y, width, height, workers)
        if errors == "raise":
            for failure in failures:
                if failure is not None:
                    raise _qmv.QmvError(failure)
        ok = values.pop("ok")
        table = pd.DataFrame(values)
        return table if ok.all() else table[ok].reset_index(drop=True)

    def project(self, stat: str, frames: Optional[Tuple[int, ...]] = None,
                background: Optional[Tuple[int, int]] = None, jobs: Optional[int] = None) -> np.ndarray:
        """The projection of frames: for every pixel the "max", "min", "mean",
        "std" (sample, n - 1) or "median" (of an even count the mean of the
        two middle values, as NumPy's) of its raw samples over `frames`, as
        qmvtool project computes it: a (height, width) array, float64 for
        mean, std and median, the sample type for max and min, and float64
        for every statistic when `background` is given. `frames` is (A, B) or
        (A, B, S): frames A to B, both included, every S-th (None: all);
        `background` (A, B) subtracts the mean of frames A to B from each
        frame first. Colour movies are projected sample by sample, as the
        mosaic is stored. A frame that cannot be read is left out, with a
        QmvWarning "N frames could not be read: ..." naming each; QmvError when none
        can be read. A bad request (unknown statistic, reversed range, a frame
        past the end, a median of more than 2 GB) raises ValueError in
        qmvtool's words. Runs on `jobs` threads (None: one per core) without
        the GIL."""
        if not isinstance(stat, str):
            raise ValueError(f"unknown statistic {stat!r}: use max, min, mean, std or median")
        workers = _jobs(jobs)
        n = len(self)
        first, last, step = 0, n - 1, 1
        if frames is not None:
            parts = tuple(operator.index(v) for v in frames)
            if len(parts) not in (2, 3):
                raise ValueError("frames takes (A, B) or (A, B, S)")
            first, last = parts[0], parts[1]
            step = parts[2] if len(parts) == 3 else 1
        bfirst = blast = 0
        if background is not None:
            parts = tuple(operator.index(v) for v in background)
            if len(parts) != 2:
                raise ValueError("background takes (A, B)")
            bfirst, blast = parts
        for value in (first, last, step, bfirst, blast):
            if not 0 <= value <= 0xFFFFFFFF:
                raise ValueError("frame numbers and steps are whole numbers from 0 to 4294967295")
        if self._closed:
            raise ValueError("the movie is closed")
        values, failures = self._movie.project(stat, first, last, step, background is not None, bfirst, blast,
                                               workers)
        if failures:
            counted = "1 frame" if len(failures) == 1 else f"{len(failures)} frames"
            warnings.warn(f"{counted} could not be read: " + "; ".join(failures), QmvWarning,
                          stacklevel=2)
        if background is None and stat in ("max", "min"):
            return values.astype(self.dtype)
        return values

    def kymograph(self, line: Tuple[int, int, int, int], width: int = 1,
                  frames: Optional[Tuple[int, ...]] = None, jobs: Optional[int] = None) -> np.ndarray:
        """The kymograph of `line` = (x0, y0, x1, y1) (image pixels, as for
        profile), as qmvtool kymograph computes it: a float64 array of
        (frames, positions), one row per frame of `frames`, the first on top,
        the columns the points of the line's profile. With width 1 row k is
        profile(line, k)'s values; with an odd `width` up to 51 each value is
        the mean of `width` samples across the line, points outside the frame
        left out. `frames` is (A, B) or (A, B, S): frames A to B, both
        included, every S-th (None: all). A frame that cannot be read is left
        out, with a QmvWarning "N frames could not be read: ..." naming each;
        QmvError when none can be read. A line wholly outside the frame, a
        width that is even or out of range, a reversed range or a frame past
        the end raise ValueError in qmvtool's words. Runs on `jobs` threads
        (None: one per core) without the GIL."""
        x0, y0, x1, y1 = (operator.index(v) for v in line)
        width = operator.index(width)
        workers = _jobs(jobs)
        first, last, step = 0, len(self) - 1, 1
        if frames is not None:
            parts = tuple(operator.index(v) for v in frames)
            if len(parts) not in (2, 3):
                raise ValueError("frames takes (A, B) or (A, B, S)")
            first, last = parts[0], parts[1]
            step = parts[2] if len(parts) == 3 else 1
        for value in (first, last, step):
            if not 0 <= value <= 0xFFFFFFFF:
                raise ValueError("frame numbers and steps are whole numbers from 0 to 4294967295")
        for value in (x0, y0, x1, y1):
            if not -0x80000000 <= value <= 0x7FFFFFFF:
                raise ValueError("the line's ends are whole numbers from -2147483648 to 2147483647")
        if not 1 <= width <= 51 or width % 2 == 0:
            raise ValueError(f"the width must be an odd number of pixels from 1 to 51, not {width}")
        if self._closed:
            raise ValueError("the movie is closed")
        values, failures = self._movie.kymograph(x0, y0, x1, y1, width, first, last, step, workers)
        if failures:
            counted = "1 frame" if len(failures) == 1 else f"{len(failures)} frames"
            warnings.warn(f"{counted} could not be read: " + "; ".join(failures), QmvWarning,
                          stacklevel=2)
        return values

    def profile(self, line: Tuple[int, int, int, int], frame: int):
        """The raw samples along `line` = (x0, y0, x1, y1) (image pixels, as
        for trace) in frame `frame`, one point per pixel step from the start
        to the end, each the sample of the nearest pixel; points outside the
        frame are left out, and a line wholly outside the frame raises
        ValueError, in the words qmvtool uses. A pandas DataFrame with columns
        position (the distance from the start in pixels), x, y, value: the
        viewer's line profile. Only the pixels the line spans are read."""
        import pandas as pd

        x0, y0, x1, y1 = (operator.index(v) for v in line)
        numbers, _ = self._numbers(operator.index(frame))
        if self._closed:
            raise ValueError("the movie is closed")
        return pd.DataFrame(self._movie.profile(int(numbers[0]), x0, y0, x1, y1))

    # ------------------------------------------------------------------ dask
    def to_dask(self, frames_per_chunk: int = 16, name: Optional[str] = None):
        """The frames as a lazy dask.array of shape (frames, height, width),
        one task per chunk of `frames_per_chunk` frames. Each task opens the
        file itself (it carries only the path and its frame range), so the
        array computes on any scheduler, local threads or a cluster. `name`
        is the array's key name; by default it is made from the file's path,
        size and time of change and the chunking, so that the same movie
        always gives the same keys."""
        import dask.array as da
        from dask.base import tokenize

        frames_per_chunk = operator.index(frames_per_chunk)
        if frames_per_chunk < 1:
            raise ValueError("frames_per_chunk must be at least 1")
        n, height, width = self.shape
        stat = os.stat(self._path)
        name = name or "qmv-frames-" + tokenize(os.path.abspath(self._path), stat.st_mtime_ns, stat.st_size, n,
                                        frames_per_chunk)
        starts = range(0, n, frames_per_chunk)
        graph = {(name, i, 0, 0): (read_frame_range, self._path, start, min(start + frames_per_chunk, n))
                 for i, start in enumerate(starts)}
        chunks = (tuple(min(frames_per_chunk, n - start) for start in starts), (height,), (width,))
        return da.Array(graph, name, chunks, dtype=self._dtype)


# The most threads a trace starts, as qmvtool's --jobs.
_MOST_JOBS = 256


def _jobs(jobs: Optional[int]) -> int:
    """The number of trace threads the compiled part takes for `jobs`: the
    number itself (at most _MOST_JOBS), or 0 (one per core) for None."""
    if jobs is None:
        return 0
    if isinstance(jobs, bool):
        raise ValueError("jobs must be a positive int or None")
    try:
        count = operator.index(jobs)
    except TypeError:
        raise ValueError("jobs must be a positive int or None") from None
    if count < 1:
        raise ValueError("jobs must be a positive int or None")
    return min(count, _MOST_JOBS)


# Movies opened by tasks in this process, by path and the file's state, so
# that the chunks of one movie on one worker load its index once, and a
# file rewritten under the same path (another file, size or time of change)
# is opened anew.
_opened = collections.OrderedDict()
_opened_lock = threading.Lock()
_OPENED_KEPT = 16


def _opened_movie(path):
    try:
        stat = os.stat(path)
    except OSError:
        # The loader tells what is wrong in the viewer's words.
        return _qmv.Movie(os.fsencode(path))
    key = (os.path.abspath(path), stat.st_dev, stat.st_ino, stat.st_size, stat.st_mtime_ns, stat.st_ctime_ns)
    with _opened_lock:
        movie = _opened.get(key)
        if movie is not None:
            _opened.move_to_end(key)
            return movie
    movie = _qmv.Movie(os.fsencode(path))
    with _opened_lock:
        _opened[key] = movie
        while len(_opened) > _OPENED_KEPT:
            _opened.popitem(last=False)
    return movie


def read_frame_range(path: Union[str, bytes, os.PathLike], start: int, stop: int) -> np.ndarray:
    """Frames start .. stop - 1 of the movie at `path`, a 3-D array: the
    task behind each chunk of Movie.to_dask()."""
    movie = _opened_movie(path)
    if not 0 <= start <= stop <= movie.frames:
        raise IndexError(f"frames {start} to {stop} are out of range (the movie has {movie.frames} frames)")
    return movie.read(np.arange(start, stop, dtype=np.int64))


# Not `open`: a star import would hide Python's own.
__all__ = ["Movie", "QmvWarning", "read_frame_range"]

"""Movies side by side in step by time, as the viewer shows them."""

from __future__ import annotations

import os
from typing import Optional, Sequence, Union

from . import _qmv
from ._movie import Movie


def align(movies: Sequence[Union[Movie, str, bytes, os.PathLike]], offsets: Optional[Sequence[float]] = None):
    """The frame every other movie shows while the first movie shows each
    of its frames, the movies side by side in step by time: the frame whose
    time is nearest, the earlier on a tie. `movies` are Movie objects or
    paths (at least two); `offsets` one offset per movie in microseconds,
    from -1e9 to 1e9, added to that movie's times, the first movie's too
    (None: all 0).

    A pandas DataFrame with one row per frame of the first movie and the
    columns of `qmvtool align`: frame and time_s (the first movie's frame
    and its time in seconds, plus its offset), then m2_frame, m2_time_s,
    m3_frame, m3_time_s, ... for the second, third, ... movie (its frame and
    that frame's time plus its offset). Where the first movie's time lies
    before another movie's first frame or after its last frame by more than
    that movie's mean frame interval, its frame is missing (pd.NA, the
    column being a nullable Int64) and its time NaN. ValueError for fewer
    than two movies, offsets of another number or out of range, or a closed
    movie."""
    import pandas as pd

    opened = []
    for movie in movies:
        if not isinstance(movie, Movie):
            movie = Movie(movie)
        if movie.closed:
            raise ValueError("the movie is closed")
        opened.append(movie)
    if offsets is None:
        offsets = [0.0] * len(opened)
    lead_times, others = _qmv.align([m._movie for m in opened], [float(o) for o in offsets])
    columns = {"frame": pd.Series(range(len(lead_times)), dtype="int64"), "time_s": lead_times}
    for k, (frames, times) in enumerate(others, start=2):
        column = pd.array(frames, dtype="Int64")
        column[frames < 0] = pd.NA
        columns[f"m{k}_frame"] = column
        columns[f"m{k}_time_s"] = times
    return pd.DataFrame(columns)

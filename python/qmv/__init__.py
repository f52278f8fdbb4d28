"""QMV movies as NumPy arrays, read by the viewer's own code.

    import qmv
    with qmv.open("shot40123.qmv") as movie:
        print(movie.header["Camera"], movie.shape, movie.dtype)
        first = movie[0]            # 2-D array of raw samples
        every_tenth = movie[::10]   # 3-D array
        times = movie.times         # seconds, relative to the trigger

A movie or frame that cannot be read raises qmv.QmvError (an OSError)
whose text is the viewer's message; a file that cannot be opened at all
raises one that is also the OSError of its cause (FileNotFoundError,
IsADirectoryError, ...), with errno and filename set. qmv.align(movies) gives the
frames of several movies in step by time. qmv.campaign traces regions over
many movies on a Dask cluster.
"""

from ._qmv import QmvError, __version__
from ._errors import QmvFileNotFoundError, QmvIsADirectoryError, QmvNotADirectoryError, QmvPermissionError
from ._movie import Movie, QmvWarning, open
from ._align import align

# Not `open`: `from qmv import *` keeps Python's own open().
__all__ = ["Movie", "QmvError", "QmvWarning", "__version__", "align"]

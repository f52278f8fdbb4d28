"""The module's errors: QmvError, an OSError whose text is the viewer's
message, and for a movie file that could not be opened at all, a QmvError
that is also the OSError of its cause (FileNotFoundError for a missing
file, IsADirectoryError for a folder, ...) with errno, strerror and
filename set, as Python's own open() gives."""

from __future__ import annotations

import errno
import os
import stat
from typing import Optional, Union


class QmvError(OSError):
    """A movie or a frame that cannot be read; the text is the viewer's
    message. For a file that could not be opened, errno and filename say
    why and which (None where the system gave no error number)."""

    def __str__(self) -> str:
        # The viewer's message alone, also when errno and filename are set.
        if len(self.args) == 1:
            return str(self.args[0])
        return super().__str__()

    def __reduce__(self):
        # errno, strerror and filename travel with a pickled error (from a
        # Dask worker, for instance).
        return _rebuilt, (type(self), self.args, self.errno, self.strerror, self.filename)


class QmvFileNotFoundError(QmvError, FileNotFoundError):
    """A movie file that does not exist."""


class QmvIsADirectoryError(QmvError, IsADirectoryError):
    """A folder given as a movie."""


class QmvNotADirectoryError(QmvError, NotADirectoryError):
    """A movie path through something that is not a folder."""


class QmvPermissionError(QmvError, PermissionError):
    """A movie file that may not be read."""


_BY_ERRNO = {
    errno.ENOENT: QmvFileNotFoundError,
    errno.EISDIR: QmvIsADirectoryError,
    errno.ENOTDIR: QmvNotADirectoryError,
    errno.EACCES: QmvPermissionError,
    errno.EPERM: QmvPermissionError,
}

for _class in (QmvError, *set(_BY_ERRNO.values())):
    _class.__module__ = "qmv"


def _rebuilt(kind, args, number, strerror, filename):
    error = kind(*args)
    error.errno, error.strerror, error.filename = number, strerror, filename
    return error


def _open_errno(path: Union[str, bytes]) -> Optional[int]:
    """The system's error number for opening `path` to read, EISDIR for a
    folder, None when it opens now."""
    try:
        fd = os.open(path, os.O_RDONLY | getattr(os, "O_NONBLOCK", 0) | getattr(os, "O_CLOEXEC", 0))
    except OSError as e:
        return e.errno
    try:
        return errno.EISDIR if stat.S_ISDIR(os.fstat(fd).st_mode) else None
    finally:
        os.close(fd)


def unopened_error(message: str, path: Union[str, bytes]) -> QmvError:
    """The error for the movie file `path` that the loader could not open,
    with the loader's `message` as its text."""
    number = _open_errno(path)
    error = _BY_ERRNO.get(number, QmvError)(message)
    error.errno = number
    error.strerror = os.strerror(number) if number else None
    error.filename = path
    return error

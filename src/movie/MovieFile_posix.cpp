/*
 * Reads movie files on POSIX systems through a descriptor kept in `handle_`. Until Open succeeds,
 * ReadAt and Size return -1. Reads use pread, which takes its own offset and leaves the
 * descriptor's position alone.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "movie/MovieFile.h"

bool MovieFile::Open(const char* path, bool sequential) {
    Close();
    // Opening a named pipe would wait for a writer: open without waiting,
    // then accept only a regular file and read it as usual.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
        ::close(fd);
        return false;
    }
    if (sequential) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    handle_ = fd;
    return true;
}

void MovieFile::Close() {
    if (handle_ != kClosed) ::close(static_cast<int>(handle_));
    handle_ = kClosed;
}

int64_t MovieFile::ReadAt(uint64_t offset, void* buffer, uint32_t count) {
    if (handle_ == kClosed || offset > static_cast<uint64_t>(INT64_MAX)) return -1;
    auto* out = static_cast<unsigned char*>(buffer);
    uint32_t done = 0;
    // pread may deliver less than asked, so the loop goes on until `count` bytes are in, the file
    // ends or an error stops it.
    while (done < count) {
        const ssize_t got =
            ::pread(static_cast<int>(handle_), out + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            // Other errors return the bytes read so far, possibly 0, so callers must compare the
            // result with `count`.
            if (errno == EINVAL && done == 0) return -1;
            break;
        }
        if (got == 0) break;
        done += static_cast<uint32_t>(got);
    }
    return done;
}

int64_t MovieFile::Size() const {
    struct stat st {};
    if (handle_ == kClosed || ::fstat(static_cast<int>(handle_), &st) != 0) return -1;
    return st.st_size;
}

bool FileIsReadable(const char* path) {
    return ::access(path, R_OK) == 0;
}

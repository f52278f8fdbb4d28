#include <windows.h>

#include <io.h>

#include "movie/MovieFile.h"

namespace {
HANDLE AsHandle(intptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}
}  // namespace

bool MovieFile::Open(const char* path, bool sequential) {
    Close();
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (sequential ? FILE_FLAG_SEQUENTIAL_SCAN : 0);
    // Other readers may hold the movie at the same time (the read-ahead and
    // export workers, a trace running beside playback); writers may not.
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // Only a file on disk: a pipe, a console or a device (NUL, COM1) would
    // block or yield endless bytes. A folder cannot be opened this way.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return false;
    }
    handle_ = reinterpret_cast<intptr_t>(h);
    return true;
}

void MovieFile::Close() {
    if (handle_ != kClosed) CloseHandle(AsHandle(handle_));
    handle_ = kClosed;
}

int64_t MovieFile::ReadAt(uint64_t offset, void* buffer, uint32_t count) {
    if (handle_ == kClosed || offset > static_cast<uint64_t>(INT64_MAX)) return -1;
    auto* out = static_cast<unsigned char*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        // A synchronous handle reads at the position given in OVERLAPPED: one
        // call per read, no separate seek.
        OVERLAPPED at = {};
        const uint64_t pos = offset + done;
        at.Offset = static_cast<DWORD>(pos);
        at.OffsetHigh = static_cast<DWORD>(pos >> 32);
        DWORD got = 0;
        if (!ReadFile(AsHandle(handle_), out + done, count - done, &got, &at)) {
            const DWORD err = GetLastError();
            if (err == ERROR_HANDLE_EOF) break;
            if (err == ERROR_NEGATIVE_SEEK && done == 0) return -1;
            break;
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

int64_t MovieFile::Size() const {
    LARGE_INTEGER size;
    if (handle_ == kClosed || !GetFileSizeEx(AsHandle(handle_), &size)) return -1;
    return size.QuadPart;
}

bool FileIsReadable(const char* path) {
    return _access(path, 4) == 0;
}

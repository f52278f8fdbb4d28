// A movie file opened for reading, with positioned reads. Other readers may
// open it at the same time (workers reading ahead, exporting or tracing
// beside the viewer's own reads); nothing may write to it while it is open.
// Each platform has its own implementation file.
#pragma once

#include <cstdint>

class MovieFile {
public:
    MovieFile() = default;
    ~MovieFile() { Close(); }
    MovieFile(const MovieFile&) = delete;
    MovieFile& operator=(const MovieFile&) = delete;

    // `sequential` hints that the file will be read front to back. Only a
    // regular file opens: a folder, a pipe or a device is refused at once,
    // without waiting for a writer.
    bool Open(const char* path, bool sequential = false);
    bool IsOpen() const { return handle_ != kClosed; }
    void Close();

    // Reads up to `count` bytes at `offset`. Returns the number of bytes read
    // (fewer at the end of the file), or -1 when the position cannot be
    // reached at all.
    int64_t ReadAt(uint64_t offset, void* buffer, uint32_t count);

    // Size of the file in bytes; -1 when it cannot be told.
    int64_t Size() const;

private:
    static constexpr intptr_t kClosed = -1;
    intptr_t handle_ = kClosed;  // a descriptor or a Win32 HANDLE, owned here
};

// True when the file exists and may be read.
bool FileIsReadable(const char* path);

/*
 * Implements the export file on POSIX descriptors. Create turns the path into its native form and
 * keeps it in path_; Write, Read and Seek then share the descriptor's one file position. Close
 * gives up the descriptor but leaves path_ set, which is how CloseAs and Discard can still rename
 * or remove the file after closing it.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "output/OutputFile.h"

namespace {
// Export paths are composed with the Windows separator; the native build
// reads every backslash as '/', so that a path means the same file here.
// A doubled separator is accepted on both systems. False when the path is
// longer than 255 characters.
bool NativePath(const char* path, char (&native)[kTextBytes]) {
    const size_t length = std::strlen(path);
    if (length >= kTextBytes) return false;
    // Running up to i == length copies the terminating null as well.
    for (size_t i = 0; i <= length; ++i) native[i] = path[i] == '\\' ? '/' : path[i];
    return true;
}
}  // namespace

bool OutputFile::Create(const char* path, bool readBack) {
    Close();
    // Forgetting the old path before anything can fail keeps a later Discard from deleting the
    // file of an earlier Create.
    path_[0] = '\0';
    char native[kTextBytes];
    if (!NativePath(path, native)) return false;
    const int fd = ::open(native, (readBack ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    handle_ = fd;
    std::memcpy(path_, native, sizeof path_);
    return true;
}

bool OutputFile::Seek(uint64_t offset) {
    if (handle_ == kClosed || offset > static_cast<uint64_t>(INT64_MAX)) return false;
    return ::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

size_t OutputFile::Read(void* data, size_t count) {
    if (handle_ == kClosed) return 0;
    auto* p = static_cast<unsigned char*>(data);
    size_t total = 0;
    while (total < count) {
        const ssize_t done = ::read(static_cast<int>(handle_), p + total, count - total);
        // A signal may interrupt the call before any byte arrives, so it is retried; the end of
        // the file or an error ends the loop with the bytes read so far.
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) break;
        total += static_cast<size_t>(done);
    }
    return total;
}

std::string OutputFile::FullPath(const char* path) {
    if (path[0] == '\\' || path[0] == '/') return path;
    char folder[4096];
    if (!::getcwd(folder, sizeof folder)) return path;
    return std::string(folder) + '/' + path;
}

bool OutputFile::Write(const void* data, size_t count) {
    if (handle_ == kClosed) return false;
    const auto* p = static_cast<const unsigned char*>(data);
    while (count > 0) {
        const ssize_t done = ::write(static_cast<int>(handle_), p, count);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (done == 0) return false;  // no progress: treat as a full disk
        // A call may take only part of the block: if 4096 of 10000 bytes go, the remaining 5904
        // are offered again.
        p += done;
        count -= static_cast<size_t>(done);
    }
    return true;
}

bool OutputFile::Close() {
    if (handle_ == kClosed) return true;
    const int result = ::close(static_cast<int>(handle_));
    handle_ = kClosed;
    return result == 0;
}

bool OutputFile::CloseAs(const char* path) {
    char native[kTextBytes];
    // Tested left to right: the rename runs only after a successful close, and a failure reaches
    // Discard with path_ still naming the file.
    if (path_[0] == '\0' || !NativePath(path, native) || !Close() || ::rename(path_, native) != 0) {
        Discard();
        return false;
    }
    path_[0] = '\0';
    return true;
}

void OutputFile::Discard() {
    Close();
    if (path_[0] != '\0') ::unlink(path_);
    path_[0] = '\0';
}

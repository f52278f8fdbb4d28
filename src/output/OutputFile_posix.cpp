#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "output/OutputFile.h"

// Export paths are composed with the Windows separator; the native build
// reads every backslash as '/', so that a path means the same file here.
// A doubled separator is accepted on both systems.
bool OutputFile::Create(const char* path) {
    Close();
    path_[0] = '\0';
    const size_t length = std::strlen(path);
    if (length >= sizeof path_) return false;
    char native[kTextBytes];  // the path with '/' separators, local
    for (size_t i = 0; i <= length; ++i) native[i] = path[i] == '\\' ? '/' : path[i];
    const int fd = ::open(native, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    handle_ = fd;
    std::memcpy(path_, native, length + 1);
    return true;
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

void OutputFile::Discard() {
    Close();
    if (path_[0] != '\0') ::unlink(path_);
    path_[0] = '\0';
}

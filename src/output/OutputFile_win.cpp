/*
 * Implements the export file on Win32 handles. The handle is kept as an integer in handle_, and
 * INVALID_HANDLE_VALUE equals kClosed, so one value stands for no open file. Reads and writes loop
 * over pieces that fit a DWORD, and path_ outlives Close so that a rename or removal can follow
 * it.
 */
#include <windows.h>

#include <cstring>
#include <string>

#include "output/OutputFile.h"

namespace {
HANDLE AsHandle(intptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}

// WriteFile takes a 32-bit count; larger blocks go in pieces of this size.
constexpr size_t kMaxPiece = 1u << 30;
}  // namespace

std::string OutputFile::FullPath(const char* path) {
    // The program's code page is UTF-8: the byte-string call takes and gives
    // UTF-8.
    char full[MAX_PATH * 3];
    const DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
    // When the buffer is too small the call returns the size it needs, not a length it wrote, so
    // that result must not reach the string constructor.
    if (length == 0 || length >= sizeof full) return path;
    return std::string(full, length);
}

bool OutputFile::Create(const char* path, bool readBack) {
    Close();
    path_[0] = '\0';
    const size_t length = std::strlen(path);
    if (length >= sizeof path_) return false;
    HANDLE h = CreateFileA(path, readBack ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    handle_ = reinterpret_cast<intptr_t>(h);
    // One byte more than the length takes the terminator along; the check above left room for it.
    std::memcpy(path_, path, length + 1);
    return true;
}

bool OutputFile::Write(const void* data, size_t count) {
    if (handle_ == kClosed) return false;
    const auto* p = static_cast<const unsigned char*>(data);
    while (count > 0) {
        // A block of 2.5 GiB goes as pieces of 1, 1 and 0.5 GiB.
        const DWORD piece = static_cast<DWORD>(count < kMaxPiece ? count : kMaxPiece);
        DWORD done = 0;
        if (!WriteFile(AsHandle(handle_), p, piece, &done, nullptr) || done == 0) return false;
        p += done;
        count -= done;
    }
    return true;
}

bool OutputFile::Seek(uint64_t offset) {
    // A larger offset would turn negative in the signed distance below.
    if (handle_ == kClosed || offset > static_cast<uint64_t>(INT64_MAX)) return false;
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(AsHandle(handle_), to, nullptr, FILE_BEGIN) != FALSE;
}

size_t OutputFile::Read(void* data, size_t count) {
    if (handle_ == kClosed) return 0;
    auto* p = static_cast<unsigned char*>(data);
    size_t total = 0;
    while (total < count) {
        const size_t left = count - total;
        const DWORD piece = static_cast<DWORD>(left < kMaxPiece ? left : kMaxPiece);
        DWORD done = 0;
        // At the end of the file ReadFile succeeds with done at 0, so that test is what ends the
        // loop there.
        if (!ReadFile(AsHandle(handle_), p + total, piece, &done, nullptr) || done == 0) break;
        total += done;
    }
    return total;
}

bool OutputFile::Close() {
    if (handle_ == kClosed) return true;
    const BOOL closed = CloseHandle(AsHandle(handle_));
    handle_ = kClosed;
    return closed != FALSE;
}

bool OutputFile::CloseAs(const char* path) {
    if (path_[0] == '\0' || std::strlen(path) >= sizeof path_ || !Close() ||
        !MoveFileExA(path_, path, MOVEFILE_REPLACE_EXISTING)) {
        Discard();
        return false;
    }
    // The file has its final name now; an empty path_ makes a later Discard remove nothing.
    path_[0] = '\0';
    return true;
}

void OutputFile::Discard() {
    // The handle shares nothing, so it is closed before the file is deleted.
    Close();
    if (path_[0] != '\0') DeleteFileA(path_);
    path_[0] = '\0';
}

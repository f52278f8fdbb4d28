// An export file on disk: created empty (an existing file of the name is
// replaced), written front to back, closed, or discarded when its content
// could not be written completely. A file created for reading back may also
// be read and written anywhere, for writers that patch what they wrote. Each platform has its own implementation
// file. Paths use the Windows separator; the native build takes a backslash
// as '/'.
#pragma once

#include <cstdint>
#include <string>

#include "base/Settings.h"
#include "output/Output.h"

class OutputFile : public Output {
public:
    // `path` as a whole path, for telling the user where a file went: a
    // relative path is taken from the current folder. The path itself when
    // that folder cannot be found.
    static std::string FullPath(const char* path);

    OutputFile() = default;
    ~OutputFile() override { Close(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the file for writing, without sharing. False when it cannot be
    // created (missing folder, no rights, file locked) or the path is longer
    // than 255 characters; nothing is created then.
    bool Create(const char* path, bool readBack = false);
    bool IsOpen() const { return handle_ != kClosed; }

    // Moves the position of the next Write or Read to `offset` from the
    // start. False when the system refuses.
    bool Seek(uint64_t offset);

    // Reads up to `count` bytes at the position (a file created for reading
    // back only); the number read, 0 at the end or on failure.
    size_t Read(void* data, size_t count);

    // Writes all bytes at the end of what was written; false on any failure
    // (disk full, closed file). Virtual through Output, so that tests can
    // make a real file fail part-way.
    bool Write(const void* data, size_t count) override;

    // Closes the file. False when the system reports that the data could not
    // be stored; the file is closed either way.
    bool Close();

    // Closes the file and removes it from disk: a half-written export is
    // never left looking like a valid picture.
    void Discard();

    // Closes the file and gives it the name `path` in the same folder,
    // replacing a file of that name. False, with the file discarded, when the
    // data could not be stored or the name not given.
    bool CloseAs(const char* path);

private:
    static constexpr intptr_t kClosed = -1;
    intptr_t handle_ = kClosed;   // a descriptor or a Win32 HANDLE, owned here
    char path_[kTextBytes] = {};  // path given to Create, kept for Discard
};

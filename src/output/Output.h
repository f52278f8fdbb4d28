// Where the export writers put a file's bytes: a file on disk in the
// program, memory in tests. The writers hand over each part of the file in
// order and stop at the first part that is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Output {
public:
    virtual ~Output() = default;
    // Appends `count` bytes. False when not all of them could be written;
    // the output then holds an unknown prefix of them.
    virtual bool Write(const void* data, size_t count) = 0;
};

// Collects the bytes in memory.
class MemoryOutput : public Output {
public:
    bool Write(const void* data, size_t count) override;

    std::vector<uint8_t> bytes;  // everything written so far, owned here
};

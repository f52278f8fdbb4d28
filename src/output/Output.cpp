#include "output/Output.h"

#include <new>

bool MemoryOutput::Write(const void* data, size_t count) {
    const auto* p = static_cast<const uint8_t*>(data);
    try {
        bytes.insert(bytes.end(), p, p + count);
    } catch (const std::bad_alloc&) {
        return false;  // the writers report failure by result, not by exception
    }
    return true;
}

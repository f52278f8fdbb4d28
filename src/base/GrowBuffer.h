// The buffers that are allocated once and reused: grown when a larger one is
// needed, never shrunk, never allocated per frame.
#pragma once

#include <memory>
#include <new>

// Makes `buffer` hold at least `need` elements; `size` is how many it holds.
// A larger need replaces the buffer (its contents are not kept); a smaller
// one keeps it. When the allocation fails the buffer is empty, `size` is 0
// and the result false.
template <typename T, typename Size>
bool GrowBuffer(std::unique_ptr<T[]>& buffer, Size& size, Size need) {
    if (buffer && need <= size) return true;
    buffer.reset();
    size = 0;
    buffer.reset(new (std::nothrow) T[need]);
    if (!buffer) return false;
    size = need;
    return true;
}

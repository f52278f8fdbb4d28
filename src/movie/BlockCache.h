// Aligned memory blocks whose large ones are kept after release and handed
// out again, so that work which allocates and frees the same large blocks
// over and over (the JPEG-2000 decoder does so for every frame: the tile's
// samples, the image) writes to pages that are already there instead of
// faulting in fresh ones. Fresh pages cost about 10 us each on some
// machines, under Wine in particular: 4 MB freshly allocated, written and
// freed took 11 ms where reused memory takes 0.2 ms.
//
// Thread-safe: any thread may allocate and release. The Windows build hands
// the C runtime's aligned allocation functions (the decoder's only use of
// them) to the process's cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

class BlockCache {
public:
    // Blocks of at least `largeBlock` bytes are kept after release, at most
    // `maxBlocks` of them and `maxBytes` in all; a larger one is freed.
    BlockCache(size_t largeBlock, size_t maxBlocks, size_t maxBytes);
    ~BlockCache();
    BlockCache(const BlockCache&) = delete;
    BlockCache& operator=(const BlockCache&) = delete;

    // `size` bytes aligned to `alignment` (a power of two; smaller than the
    // natural alignment counts as that); null when `alignment` is not a power
    // of two or the memory cannot be had. A kept block is reused for a
    // request it holds without wasting more than the request's own size.
    void* Allocate(size_t size, size_t alignment);
    // Releases a block from Allocate or Reallocate; null does nothing.
    void Release(void* block);
    // Resizes a block keeping its contents up to the smaller size; null
    // allocates, size 0 releases and returns null. On failure the old
    // block stays as it was and null is returned.
    void* Reallocate(void* block, size_t size, size_t alignment);

    // Frees every kept block.
    void Trim();
    // What is kept now.
    size_t KeptBlocks();
    size_t KeptBytes();

private:
    struct Kept {
        void* base;
        size_t capacity;  // bytes from base
    };
    static constexpr size_t kSlots = 32;

    size_t largeBlock_, maxBlocks_, maxBytes_;
    std::mutex mutex_;  // guards kept_, keptCount_, keptBytes_
    Kept kept_[kSlots] = {};
    size_t keptCount_ = 0;
    size_t keptBytes_ = 0;
};

// The process's cache for decoding: blocks of 256 KB and more, up to 16 of
// them and 128 MB.
BlockCache& DecoderBlocks();

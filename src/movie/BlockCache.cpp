#include "movie/BlockCache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Written just before every aligned block: where its memory starts and how
// many bytes it has from there.
struct BlockHeader {
    void* base;
    size_t capacity;
};

constexpr size_t kMinAlignment = alignof(std::max_align_t);

BlockHeader* HeaderOf(void* block) { return static_cast<BlockHeader*>(block) - 1; }

// The aligned block inside `base`..`base + capacity`, with its header.
void* Place(void* base, size_t capacity, size_t alignment) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(base) + sizeof(BlockHeader);
    const uintptr_t aligned = (start + alignment - 1) & ~(uintptr_t{alignment} - 1);
    void* block = reinterpret_cast<void*>(aligned);
    *HeaderOf(block) = {base, capacity};
    return block;
}

// Bytes a block of `size` aligned to `alignment` needs with its header, or 0
// when that does not fit in a size_t.
size_t Footprint(size_t size, size_t alignment) {
    const size_t extra = sizeof(BlockHeader) + alignment - 1;
    return size > SIZE_MAX - extra ? 0 : size + extra;
}

}  // namespace

BlockCache::BlockCache(size_t largeBlock, size_t maxBlocks, size_t maxBytes)
    : largeBlock_(largeBlock), maxBlocks_(std::min(maxBlocks, kSlots)), maxBytes_(maxBytes) {}

BlockCache::~BlockCache() { Trim(); }

void* BlockCache::Allocate(size_t size, size_t alignment) {
    if (alignment == 0 || (alignment & (alignment - 1)) != 0) return nullptr;
    alignment = std::max(alignment, kMinAlignment);
    const size_t need = Footprint(size, alignment);
    if (need == 0) return nullptr;

    if (need >= largeBlock_) {
        std::lock_guard<std::mutex> lock(mutex_);
        // The smallest kept block that holds the request and wastes no more
        // than the request's own size.
        size_t best = keptCount_;
        for (size_t i = 0; i < keptCount_; ++i) {
            const size_t capacity = kept_[i].capacity;
            if (capacity >= need && capacity - need <= need && (best == keptCount_ || capacity < kept_[best].capacity))
                best = i;
        }
        if (best != keptCount_) {
            const Kept found = kept_[best];
            kept_[best] = kept_[--keptCount_];
            keptBytes_ -= found.capacity;
            return Place(found.base, found.capacity, alignment);
        }
    }
    void* base = std::malloc(need);
    return base ? Place(base, need, alignment) : nullptr;
}

void BlockCache::Release(void* block) {
    if (!block) return;
    const BlockHeader header = *HeaderOf(block);
    if (header.capacity >= largeBlock_) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (keptCount_ < maxBlocks_ && header.capacity <= maxBytes_ - std::min(keptBytes_, maxBytes_)) {
            kept_[keptCount_++] = {header.base, header.capacity};
            keptBytes_ += header.capacity;
            return;
        }
    }
    std::free(header.base);
}

void* BlockCache::Reallocate(void* block, size_t size, size_t alignment) {
    if (!block) return Allocate(size, alignment);
    if (size == 0) {
        Release(block);
        return nullptr;
    }
    const BlockHeader header = *HeaderOf(block);
    const size_t held = header.capacity - static_cast<size_t>(static_cast<char*>(block) - static_cast<char*>(header.base));
    void* moved = Allocate(size, alignment);
    if (!moved) return nullptr;
    std::memcpy(moved, block, std::min(held, size));
    Release(block);
    return moved;
}

void BlockCache::Trim() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < keptCount_; ++i) std::free(kept_[i].base);
    keptCount_ = 0;
    keptBytes_ = 0;
}

size_t BlockCache::KeptBlocks() {
    std::lock_guard<std::mutex> lock(mutex_);
    return keptCount_;
}

size_t BlockCache::KeptBytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return keptBytes_;
}

BlockCache& DecoderBlocks() {
    // Never destroyed: a decoder thread may still release a block while the
    // process ends.
    static BlockCache* cache = new BlockCache(256 * 1024, 16, 128 * 1024 * 1024);
    return *cache;
}

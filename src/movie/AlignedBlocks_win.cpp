// The Windows build's aligned allocation functions of the C runtime, which
// the JPEG-2000 decoder uses for its large blocks (tile and image samples),
// served from DecoderBlocks(): a frame's blocks reuse the previous frame's
// memory instead of being given back to the system and faulted in afresh.
//
// The C runtime's functions are called through the import pointers below;
// this file defines them, and the link of every program on the core pulls it
// in ahead of the runtime's import library (see the link option on qmvcore).
// Every caller in the program then allocates, resizes and frees these blocks
// here alike; nothing else of the runtime frees them.
#include <cstddef>

#include "movie/BlockCache.h"

namespace {

void* AlignedMalloc(size_t size, size_t alignment) { return DecoderBlocks().Allocate(size, alignment); }
void AlignedFree(void* block) { DecoderBlocks().Release(block); }
void* AlignedRealloc(void* block, size_t size, size_t alignment) {
    return DecoderBlocks().Reallocate(block, size, alignment);
}

}  // namespace

extern "C" {
void* (*__imp__aligned_malloc)(size_t, size_t) = AlignedMalloc;
void (*__imp__aligned_free)(void*) = AlignedFree;
void* (*__imp__aligned_realloc)(void*, size_t, size_t) = AlignedRealloc;
}

/*
 * Checks a cache that hands out aligned memory and keeps large released blocks for later requests.
 * Each test builds its own cache from the size at which blocks count as large, the number of
 * blocks it may keep and the bytes it may keep. Blocks go from allocation to release, and the kept
 * counts or the returned addresses then show whether the memory was held, reused or freed. The
 * last test shares one cache between threads.
 */
#include "movie/BlockCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr size_t kLarge = 64 * 1024;

bool AlignedTo(const void* p, size_t alignment) { return reinterpret_cast<uintptr_t>(p) % alignment == 0; }

TEST(BlockCacheTest, BlocksAreAlignedAndWholeForEverySizeAndAlignment) {
    BlockCache cache(kLarge, 4, 1 << 20);
    for (size_t alignment : {1, 8, 16, 32, 64, 4096})
        for (size_t size : {size_t{0}, size_t{1}, size_t{100}, kLarge - 10, kLarge, 3 * kLarge + 7}) {
            void* block = cache.Allocate(size, alignment);
            ASSERT_NE(block, nullptr) << size << " " << alignment;
            // Small alignments are still expected to give what max_align_t needs, as malloc does.
            EXPECT_TRUE(AlignedTo(block, alignment < alignof(std::max_align_t) ? alignof(std::max_align_t) : alignment));
            std::memset(block, 0xA5, size);  // the sanitizer sees every byte written
            cache.Release(block);
        }
    cache.Release(nullptr);
}

TEST(BlockCacheTest, RefusesWhatCannotBeAligned) {
    BlockCache cache(kLarge, 4, 1 << 20);
    // Neither 0 nor 24 is a power of two. The next size fits in size_t by itself, but adding room
    // for the alignment would wrap round to a tiny block.
    EXPECT_EQ(cache.Allocate(100, 0), nullptr);
    EXPECT_EQ(cache.Allocate(100, 24), nullptr);
    EXPECT_EQ(cache.Allocate(SIZE_MAX - 8, 16), nullptr);
    EXPECT_EQ(cache.Reallocate(nullptr, 100, 3), nullptr);
}

TEST(BlockCacheTest, LargeBlocksAreReusedSmallOnesAreNot) {
    BlockCache cache(kLarge, 4, 1 << 20);
    void* large = cache.Allocate(4 * kLarge, 32);
    cache.Release(large);
    EXPECT_EQ(cache.KeptBlocks(), 1u);
    // The same request (the decoder's next frame) gets the same memory back.
    EXPECT_EQ(cache.Allocate(4 * kLarge, 32), large);
    EXPECT_EQ(cache.KeptBlocks(), 0u);
    cache.Release(large);

    // A request more than twice as small, or larger, gets memory of its own.
    void* smaller = cache.Allocate(kLarge + 100, 32);
    void* larger = cache.Allocate(5 * kLarge, 32);
    EXPECT_NE(smaller, large);
    EXPECT_NE(larger, large);
    EXPECT_EQ(cache.KeptBlocks(), 1u);
    cache.Release(smaller);
    cache.Release(larger);
    EXPECT_EQ(cache.KeptBlocks(), 3u);

    // Small blocks go back at once.
    cache.Release(cache.Allocate(100, 16));
    EXPECT_EQ(cache.KeptBlocks(), 3u);
    cache.Trim();
    EXPECT_EQ(cache.KeptBlocks(), 0u);
    EXPECT_EQ(cache.KeptBytes(), 0u);
}

TEST(BlockCacheTest, KeepsNoMoreThanItsLimits) {
    BlockCache cache(kLarge, 3, 8 * kLarge);
    std::vector<void*> blocks;
    // All five are allocated before any is released, so none can be a reused block. Three of them
    // come to 6 * kLarge, under the byte limit, so it is the block count that stops the fourth.
    for (int i = 0; i < 5; ++i) blocks.push_back(cache.Allocate(2 * kLarge, 16));
    for (void* block : blocks) cache.Release(block);
    EXPECT_EQ(cache.KeptBlocks(), 3u);  // the block limit
    EXPECT_LE(cache.KeptBytes(), 8 * kLarge);
    cache.Trim();

    // A block larger than all the cache may keep is freed.
    cache.Release(cache.Allocate(9 * kLarge, 16));
    EXPECT_EQ(cache.KeptBlocks(), 0u);
    // So is one that would take the total over the byte limit.
    void* a = cache.Allocate(5 * kLarge, 16);
    void* b = cache.Allocate(5 * kLarge, 16);
    cache.Release(a);
    cache.Release(b);
    EXPECT_EQ(cache.KeptBlocks(), 1u);
    EXPECT_LE(cache.KeptBytes(), 8 * kLarge);
}

TEST(BlockCacheTest, ReallocateKeepsTheContents) {
    BlockCache cache(kLarge, 4, 1 << 20);
    auto* block = static_cast<uint8_t*>(cache.Reallocate(nullptr, 1000, 64));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 1000; ++i) block[i] = static_cast<uint8_t>(i * 7);

    auto* grown = static_cast<uint8_t*>(cache.Reallocate(block, 3 * kLarge, 64));
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(AlignedTo(grown, 64));
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(grown[i], static_cast<uint8_t>(i * 7)) << i;
    std::memset(grown + 1000, 1, 3 * kLarge - 1000);

    // Shrinks from a large block to a small one, across the kLarge threshold; the first 500 bytes
    // must survive.
    auto* shrunk = static_cast<uint8_t*>(cache.Reallocate(grown, 500, 16));
    ASSERT_NE(shrunk, nullptr);
    for (int i = 0; i < 500; ++i) ASSERT_EQ(shrunk[i], static_cast<uint8_t>(i * 7)) << i;
    // Size 0 gives the block back, so no Release may follow.
    EXPECT_EQ(cache.Reallocate(shrunk, 0, 16), nullptr);  // released
}

TEST(BlockCacheTest, ThreadsNeverShareABlock) {
    BlockCache cache(kLarge, 4, 1 << 22);
    std::vector<std::thread> threads;
    // One counter for each thread, so they need no lock; they are read only after the joins.
    std::vector<int> faults(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&cache, &faults, t] {
            for (int round = 0; round < 200; ++round) {
                // Sizes cycle through 64, 128 and 192 KiB, so that blocks released by one thread
                // can suit another's next request.
                const size_t size = kLarge * (1 + round % 3);
                auto* block = static_cast<uint8_t*>(cache.Allocate(size, 32));
                if (!block) {
                    ++faults[t];
                    continue;
                }
                std::memset(block, t, size);
                // Gives another thread the chance to write between the fill and the check. If two
                // held the same block, one would find the other's number in it.
                std::this_thread::yield();
                for (size_t k = 0; k < size; k += 4093)
                    if (block[k] != t) ++faults[t];
                cache.Release(block);
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(faults, std::vector<int>(4, 0));
}

}  // namespace

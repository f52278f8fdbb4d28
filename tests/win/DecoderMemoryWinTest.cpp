// The runtime's aligned allocation functions, which the JPEG-2000 decoder
// uses for its large blocks, are served by the program's block cache: a
// frame decoded after another reuses its memory, and decodes alike.
#include <malloc.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "movie/BlockCache.h"
#include "movie/Jpeg2000Decoder.h"
#include "qmvwriter/QmvWriter.h"

namespace {

TEST(DecoderMemoryWin, AlignedBlocksComeFromTheCache) {
    DecoderBlocks().Trim();
    void* block = _aligned_malloc(1 << 20, 64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
    std::memset(block, 7, 1 << 20);
    block = _aligned_realloc(block, 2 << 20, 64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(block)[(1 << 20) - 1], 7);
    _aligned_free(block);
    EXPECT_EQ(DecoderBlocks().KeptBlocks(), 2u);  // the first block and the resized one
    // The same request again gets memory already there.
    void* again = _aligned_malloc(2 << 20, 64);
    EXPECT_EQ(again, block);
    _aligned_free(again);
    DecoderBlocks().Trim();
}

TEST(DecoderMemoryWin, FramesDecodeAlikeInReusedMemory) {
    constexpr uint16_t kSide = 512;
    std::vector<uint16_t> samples(size_t{kSide} * kSide);
    for (size_t k = 0; k < samples.size(); ++k)
        samples[k] = static_cast<uint16_t>(2048 + 1500 * std::sin(k * 0.001) + ((static_cast<uint32_t>(k) * 2654435761u) >> 28));
    const qmvwriter::Bytes payload = qmvwriter::EncodeJpeg2000(samples, kSide, kSide, 12, {.jp2File = false});
    ASSERT_FALSE(payload.empty());
    const FrameShape shape{kSide, kSide, 12};
    const int format = DecoderFormatFor(CodecKind::Jpc);

    DecoderBlocks().Trim();
    std::vector<uint8_t> first(samples.size() * 2), second(samples.size() * 2, 0xEE);
    ASSERT_TRUE(DecodeJpeg2000Frame(format, payload.data(), static_cast<uint32_t>(payload.size()), shape,
                                    first.data(), 1));
    // The decoder's large blocks were kept for the next frame.
    EXPECT_GE(DecoderBlocks().KeptBytes(), size_t{kSide} * kSide * 4);
    ASSERT_TRUE(DecodeJpeg2000Frame(format, payload.data(), static_cast<uint32_t>(payload.size()), shape,
                                    second.data(), 1));
    EXPECT_EQ(first, second);
    for (size_t k = 0; k < samples.size(); ++k)
        ASSERT_EQ(first[2 * k] | first[2 * k + 1] << 8, samples[k]) << k;  // lossless
}

}  // namespace

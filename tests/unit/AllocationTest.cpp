// Reading frames allocates nothing once a movie is set up: the buffers are
// the viewer's, reused for every frame. (The JPEG-2000 decoder's own
// allocations go through malloc and are not counted here.)
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <initializer_list>
#include <new>

#include "ViewerTestSupport.h"
#include "playback/TimeStep.h"

// The replacements below pair malloc with free; the compiler cannot see
// that they replace the global operators and would warn.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    if (g_counting) ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (g_counting) ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (g_counting) ++g_allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (g_counting) ++g_allocations;
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using testsupport::ViewerTest;

TEST_F(ViewerTest, HundredReadsAllocateNothing) {
    for (const char* codec : {"", "JP2"}) {
        std::vector<qmvwriter::Frame> records;
        for (uint32_t i = 0; i < 10; ++i) {
            std::vector<uint16_t> samples(64 * 48, static_cast<uint16_t>(i * 300));
            records.push_back({i * 0.001, codec[0] ? qmvwriter::EncodeJpeg2000(samples, 64, 48, 12)
                                                   : qmvwriter::RawPayload(samples, 12)});
        }
        ASSERT_TRUE(Open(Write("m.qmv", qmvwriter::BuildMovie(qmvwriter::MakeHeader(64, 48, 12, codec), records))));
        viewer_->StopPlay();
        viewer_->StepForward();  // the first read may still size the payload buffer
        const size_t shownBefore = host_.timeReadouts.size();
        g_allocations = 0;
        g_counting = true;
        for (int i = 0; i < 100; ++i) viewer_->StepForward();
        g_counting = false;
        EXPECT_EQ(g_allocations, 0) << (codec[0] ? codec : "raw");
        EXPECT_EQ(host_.timeReadouts.size() - shownBefore, 100u);  // every step read and showed a frame
    }
}

}  // namespace

namespace {

TEST(TimeStepAllocation, LookUpsAllocateNothing) {
    for (const bool inOrder : {true, false}) {
        QmvMovie movie;
        movie.MovieHeader.NumFrames = 1000;
        movie.FrameIndex.Offsets.assign(1000, 0);
        movie.FrameIndex.Sizes.assign(1000, 0);
        for (uint32_t i = 0; i < 1000; ++i) movie.FrameIndex.Times.push_back((inOrder ? i : 999 - i) * 0.001);
        const TimeSteps steps(movie);
        g_allocations = 0;
        g_counting = true;
        uint32_t frames = 0;
        for (int i = 0; i < 100; ++i) frames += steps.Nearest(i * 0.01, 0.0005).frame;
        g_counting = false;
        EXPECT_EQ(g_allocations, 0);
        EXPECT_GT(frames, 0u);
    }
}

}  // namespace

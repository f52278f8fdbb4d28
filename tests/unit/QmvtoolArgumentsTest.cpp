// qmvtool's one reader of frame ranges: the forms each command takes, what
// it refuses, and how a range meets a movie's frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "qmvtool/Cli.h"

namespace {

using qmvtool::FrameRange;
using qmvtool::kClosedOnly;
using qmvtool::kOpen;
using qmvtool::kStepped;

constexpr uint32_t kEnd = UINT32_MAX;  // in the table: no last frame (to the end)

// A row gives a text, the forms allowed, and the range expected. The same text appears under
// several forms because what one command takes another refuses: "3:" is good with kOpen and
// refused with kStepped.
TEST(QmvtoolFrameRange, TakesEachCommandsFormsAndRefusesTheRest) {
    struct Case {
        const char* text;
        // The forms are bits and can be combined. Many refused texts are tried with kStepped |
        // kOpen, to show that even the two together don't let them through.
        unsigned forms;
        bool taken;
        uint32_t first, last, step;
    } cases[] = {
        // A:B, taken by every command.
        {"2:9", kClosedOnly, true, 2, 9, 1},
        {"2:9", kStepped, true, 2, 9, 1},
        {"2:9", kOpen, true, 2, 9, 1},
        {"7:7", kOpen, true, 7, 7, 1},
        {"0:4294967295", kStepped, true, 0, 4294967295u, 1},
        // A:B:S (export).
        {"2:9:3", kStepped, true, 2, 9, 3},
        {"10:10:4", kStepped, true, 10, 10, 4},
        {"0:5:4294967295", kStepped, true, 0, 5, 4294967295u},
        {"2:9:3", kOpen, false, 0, 0, 0},
        {"2:9:3", kClosedOnly, false, 0, 0, 0},
        // A: and :B (trace).
        {"3:", kOpen, true, 3, kEnd, 1},
        {":4", kOpen, true, 0, 4, 1},
        {"0:", kOpen, true, 0, kEnd, 1},
        {"3:", kStepped, false, 0, 0, 0},
        {":4", kStepped, false, 0, 0, 0},
        {"3:", kClosedOnly, false, 0, 0, 0},
        // Reversed, zero or missing step, open with a step.
        {"2:1", kStepped | kOpen, false, 0, 0, 0},
        {"4294967295:0", kOpen, false, 0, 0, 0},
        {"0:2:0", kStepped, false, 0, 0, 0},
        {"0:2:", kStepped, false, 0, 0, 0},
        {"0:2:-1", kStepped, false, 0, 0, 0},
        {"3::2", kStepped | kOpen, false, 0, 0, 0},
        {":4:2", kStepped | kOpen, false, 0, 0, 0},
        {"0:2:1:1", kStepped, false, 0, 0, 0},
        // Garbage.
        {"", kStepped | kOpen, false, 0, 0, 0},
        {":", kStepped | kOpen, false, 0, 0, 0},
        {"::", kStepped | kOpen, false, 0, 0, 0},
        {"2", kStepped | kOpen, false, 0, 0, 0},
        {"a:2", kStepped | kOpen, false, 0, 0, 0},
        {"1:2x", kStepped | kOpen, false, 0, 0, 0},
        {"1.5:2", kStepped | kOpen, false, 0, 0, 0},
        {"-1:2", kStepped | kOpen, false, 0, 0, 0},
        {"1-2", kStepped | kOpen, false, 0, 0, 0},
        // Past what a frame number can be.
        {"0:4294967296", kStepped | kOpen, false, 0, 0, 0},
        {"4294967296:", kOpen, false, 0, 0, 0},
        {"0:1:4294967296", kStepped, false, 0, 0, 0},
        {"0:99999999999999999999", kStepped | kOpen, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "' forms " + std::to_string(c.forms));
        const std::optional<FrameRange> range = qmvtool::ParseFrameRange(c.text, c.forms);
        // An ASSERT, so a text wrongly taken or refused ends the test before the range is used.
        // Refused rows then leave the loop, and the zeros they carry are never compared.
        ASSERT_EQ(range.has_value(), c.taken);
        if (!range) continue;
        EXPECT_EQ(range->first, c.first);
        // value_or alone can't tell an open end from the explicit last frame 4294967295, which
        // equals kEnd. The next check separates the two by whether a last frame is present.
        EXPECT_EQ(range->last.value_or(kEnd), c.last);
        EXPECT_EQ(range->last.has_value(), std::string(c.text).back() != ':') << "only A: has no last frame";
        EXPECT_EQ(range->step, c.step);
    }
    EXPECT_FALSE(qmvtool::ParseFrameRange(nullptr, kStepped | kOpen)) << "--frames without a value";
}

// Parsing knows nothing of the movie, so a well-formed range can still ask for too much.
// MissingFrame names the frame that isn't there, and LastFrame fills in an open end.
TEST(QmvtoolFrameRange, MeetsTheMoviesFrames) {
    struct Case {
        const char* text;
        uint32_t frames;                  // in the movie
        // If the whole range lies beyond the movie its first frame is named (12 for 12:20 of 10
        // frames), otherwise its last (10 for 0:10). With N frames the highest number is N - 1, so
        // 10 is already missing.
        std::optional<uint32_t> missing;  // the frame the refusal names
        uint32_t last;                    // else the last frame read
    } cases[] = {
        {"0:9", 10, std::nullopt, 9},
        {"3:", 10, std::nullopt, 9},
        {":9", 10, std::nullopt, 9},
        {"9:", 10, std::nullopt, 9},
        {"0:", 1, std::nullopt, 0},
        {"0:10", 10, 10u, 0},
        {":10", 10, 10u, 0},
        {"10:", 10, 10u, 0},
        {"12:20", 10, 12u, 0},
        {"0:4294967295", 4294967295u, 4294967295u, 0},
        {"4294967294:", 4294967295u, std::nullopt, 4294967294u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " of " + std::to_string(c.frames));
        const std::optional<FrameRange> range = qmvtool::ParseFrameRange(c.text, kOpen);
        ASSERT_TRUE(range);
        EXPECT_EQ(qmvtool::MissingFrame(*range, c.frames), c.missing);
        // LastFrame is asked only once nothing is missing. "3:" of 10 frames then ends at 9, and
        // in the other rows the value of last isn't read.
        if (!c.missing) {
            EXPECT_EQ(qmvtool::LastFrame(*range, c.frames), c.last);
        }
    }
}

}  // namespace

// The look at a JPEG-2000 payload's size marker before decoding: hand-built
// code streams and JP2 boxes, and payloads of the test writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "HostileCorpus.h"
#include "movie/CodestreamCheck.h"
#include "movie/Jpeg2000Decoder.h"
#include "qmvwriter/QmvWriter.h"

namespace {

using corpus::Codestream;
using corpus::Jp2File;
using corpus::MakeSiz;
using corpus::Siz;
using qmvwriter::Bytes;

// Hands the payload's raw bytes to the check under test. The jp2 flag says how the bytes are read,
// as a boxed JP2 file or as a bare code stream, so it must match the way the payload was built.
bool Fits(const Bytes& payload, bool jp2, FrameShape shape) {
    return CodestreamFitsFrame(payload.data(), payload.size(), jp2, shape);
}

TEST(CodestreamCheck, ReadsTheWritersPayloads) {
    struct Case {
        uint16_t width, height, depth;
        int components;
        bool isSigned;
    } cases[] = {{17, 5, 8, 1, false},
                 {64, 48, 12, 1, false},
                 {3, 300, 16, 1, true},
                 {9, 7, 1, 1, false},
                 {16, 16, 8, 3, false}};
    for (const Case& c : cases) {
        for (bool jp2 : {false, true}) {
            SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " jp2 " + std::to_string(jp2));
            // Every sample is 1, a value that fits even the 1-bit case. Only the header fields
            // matter here, so the picture content is irrelevant.
            const std::vector<uint16_t> samples(size_t{c.width} * c.height, 1);
            const Bytes payload =
                qmvwriter::EncodeJpeg2000(samples, c.width, c.height, c.depth,
                                          {.jp2File = jp2, .components = c.components, .isSigned = c.isSigned});
            // An encoder failure stops the test here, so an empty payload is not mistaken for a
            // fault in the reader.
            ASSERT_FALSE(payload.empty());
            CodestreamSize siz;
            ASSERT_TRUE(ReadCodestreamSize(payload.data(), payload.size(), jp2, siz));
            EXPECT_EQ(siz.width, c.width);
            EXPECT_EQ(siz.height, c.height);
            EXPECT_EQ(siz.precision, c.depth);
            EXPECT_EQ(siz.components, c.components);
            EXPECT_EQ(siz.tiles, 1u);
            // A frame holds one component, so the 16 x 16 payload with three is read correctly and
            // still refused. The signed 3 x 300 payload fits, because signedness is not part of
            // the shape.
            EXPECT_EQ(Fits(payload, jp2, {c.width, c.height, c.depth}), c.components == 1);
            // The other codec's reading of the same bytes finds no size marker.
            EXPECT_FALSE(ReadCodestreamSize(payload.data(), payload.size(), !jp2, siz));
        }
    }
}

TEST(CodestreamCheck, RefusesAnyOtherShapeOrTooManyTiles) {
    const FrameShape shape{64, 48, 12};
    // Returns a fresh header that matches the shape, so each case below changes only its own copy.
    auto siz = [] { return MakeSiz(64, 48, 12); };
    struct Case {
        const char* what;
        Siz siz;
        bool fits;
    } cases[] = {
        {"the frame", siz(), true},
        {"image area after an offset",
         [&] {
             // The size fields give the far edge of the image, not its width. Moving offset and
             // edge together keeps the area: 164 - 100 = 64 columns and 55 - 7 = 48 rows.
             Siz s = siz();
             s.xo = s.xto = 100, s.xsiz += 100, s.yo = 7, s.ysiz += 7;
             return s;
         }(),
         true},
        {"wider", MakeSiz(65, 48, 12), false},
        {"taller", MakeSiz(64, 49, 12), false},
        {"other precision", MakeSiz(64, 48, 8), false},
        {"two components", MakeSiz(64, 48, 12, 0, 0, 2), false},
        {"signed samples",
         [&] {
             // The top bit of this field is the sign flag and the low bits hold the precision
             // minus one, so the precision stays 12 and the stream still fits.
             Siz s = siz();
             s.ssiz |= 0x80;
             return s;
         }(),
         true},
        {"subsampled",
         [&] {
             // A horizontal step of 2 leaves the component only 32 samples for 64 columns, too few
             // to fill the frame.
             Siz s = siz();
             s.dx = 2;
             return s;
         }(),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Fits(Codestream(c.siz, false), false, shape), c.fits);
        EXPECT_EQ(Fits(Jp2File(Codestream(c.siz, false), c.siz), true, shape), c.fits);
    }
    // The tile limit, for frames of the code stream's own size.
    for (bool jp2 : {false, true}) {
        // Tiles are 1 x 1, so the tile count is width times height. 64 x 64 gives 4096, the
        // largest count accepted; 17 x 241 gives 4097, one too many; 255 x 257 gives 65535.
        for (auto [w, h, fits] : {std::tuple{64, 64, true}, {17, 241, false}, {255, 257, false}}) {
            const Siz tiles = MakeSiz(w, h, 12, 1, 1);
            Bytes payload = Codestream(tiles, false);
            if (jp2) payload = Jp2File(payload, tiles);
            // The expected frame takes the stream's own size and precision, so the tile count
            // alone can cause a refusal.
            const FrameShape own{static_cast<uint16_t>(w), static_cast<uint16_t>(h), 12};
            EXPECT_EQ(Fits(payload, jp2, own), fits) << w * h << " tiles";
        }
    }
    CodestreamSize read;
    // Reading and judging are separate steps: the reader must report 65535 tiles and 16384
    // components exactly, without overflow, and only the fit check turns them down.
    const Bytes many = Codestream(MakeSiz(255, 257, 12, 1, 1, 16384), false);
    ASSERT_TRUE(ReadCodestreamSize(many.data(), many.size(), false, read));
    EXPECT_EQ(read.tiles, 65535u);
    EXPECT_EQ(read.components, 16384u);
    EXPECT_FALSE(Fits(many, false, {255, 257, 12}));
}

TEST(CodestreamCheck, RefusesDamagedSizeMarkers) {
    const Siz good = MakeSiz(64, 48, 12);
    // Changes a header field before the stream is built, whereas the next helper overwrites
    // finished bytes. Offset 0 there is the start marker, 2 the size marker and 4 its length.
    auto damaged = [&](auto change) {
        Siz s = good;
        change(s);
        return Codestream(s, false);
    };
    auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes b = Codestream(good, false);
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<ptrdiff_t>(at));
        return b;
    };
    // The marker length must agree with the component count: 38 + 3 * 1 = 41, so 40 and 42 are
    // both refused. The tile cases need a first tile that overlaps the image: with yo and yt both
    // 10, a tile starting at row 0 covers rows 0 to 9 and misses it.
    struct Case {
        const char* what;
        Bytes payload;
    } cases[] = {
        {"no start marker", patched(0, {0xFF, 0x4E})},
        {"another marker first", patched(2, {0xFF, 0x52})},
        {"length one short", patched(4, {0, 40})},
        {"length one long", patched(4, {0, 42})},
        {"no components", damaged([](Siz& s) { s.components = 0; })},
        {"zero tile width", damaged([](Siz& s) { s.xt = 0; })},
        {"zero tile height", damaged([](Siz& s) { s.yt = 0; })},
        {"empty image", damaged([](Siz& s) { s.xo = s.xsiz; })},
        {"image offset past its end", damaged([](Siz& s) { s.yo = s.ysiz + 1; })},
        {"first tile after the image", damaged([](Siz& s) { s.xo = 10, s.xto = 11, s.xsiz += 11; })},
        {"first tile ends before the image", damaged([](Siz& s) { s.yo = 10, s.yt = 10, s.ysiz += 10; })},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CodestreamSize siz;
        EXPECT_FALSE(ReadCodestreamSize(c.payload.data(), c.payload.size(), false, siz));
        // The boxes are built from the undamaged header, so the refusal has to come from the code
        // stream inside them.
        EXPECT_FALSE(Fits(Jp2File(c.payload, good), true, {64, 48, 12}));
    }
    // Cut anywhere in the size marker, the code stream is refused; cut after
    // it, the marker is still read.
    const Bytes whole = Codestream(good, false);
    for (size_t length = 0; length < whole.size(); ++length) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(length));
        // Two 2-byte markers precede the 41 bytes counted by the length field, so 44 bytes are
        // refused and 45 are enough. Length 0 covers the empty payload.
        EXPECT_EQ(Fits(cut, false, {64, 48, 12}), length >= 4 + 41) << length;
    }
}

TEST(CodestreamCheck, WalksTheJp2Boxes) {
    const Siz siz = MakeSiz(64, 48, 12);
    const Bytes stream = Codestream(siz, false);
    const Bytes file = Jp2File(stream, siz);
    // The code stream is the last thing in the file, and its box header takes 8 bytes: a 4-byte
    // length, then the type.
    const size_t box = file.size() - stream.size() - 8;  // where the jp2c box starts
    // Takes the bytes by value, so the shared file stays intact for the other cases. The length is
    // written high byte first: 28 becomes 0, 0, 0, 28.
    auto withLength = [&](Bytes b, size_t at, uint32_t length) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
        return b;
    };
    // The code stream box with a 64-bit length: header 16 bytes.
    Bytes extended(file.begin(), file.begin() + static_cast<ptrdiff_t>(box));
    // A 32-bit length of 1 means that the real length follows the type as 64 bits.
    for (uint8_t b : Bytes{0, 0, 0, 1, 'j', 'p', '2', 'c', 0, 0, 0, 0, 0, 0, 0, 0}) extended.push_back(b);
    // Only the lowest length byte is set, so header and stream together must stay below 256 bytes.
    extended.back() = static_cast<uint8_t>(16 + stream.size());
    extended.insert(extended.end(), stream.begin(), stream.end());
    // An overlong code stream box is tolerated, since the size marker is still there to read. An
    // overlong box before it is not, since stepping over it leaves the file. A length of 8 + 20
    // leaves 20 bytes of code stream, fewer than the 45 needed.
    struct Case {
        const char* what;
        Bytes payload;
        bool fits;
    } cases[] = {
        {"as written", file, true},
        {"code stream box to the end of the file", withLength(file, box, 0), true},
        {"code stream box longer than the file", withLength(file, box, 0x7FFFFFFF), true},
        {"64-bit box length", extended, true},
        {"code stream box shorter than its header", withLength(file, box, 7), false},
        {"code stream box cut inside the size marker", withLength(file, box, 8 + 20), false},
        {"a box before it longer than the file", withLength(file, 12, 0x7FFFFFFF), false},
        {"a box before it shorter than its header", withLength(file, 12, 4), false},
        {"no code stream box", Bytes(file.begin(), file.begin() + static_cast<ptrdiff_t>(box)), false},
        {"a lone header of a 64-bit box", Bytes{0, 0, 0, 1, 'j', 'p', '2', 'c', 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Fits(c.payload, true, {64, 48, 12}), c.fits);
    }
}

// The hand-built code stream with an empty tile is a real one: at a size
// that fits it decodes to a flat frame. That is what makes a huge one a
// decompression bomb.
TEST(CodestreamCheck, EmptyTileDecodesToAFlatFrame) {
    const Siz flat = MakeSiz(64, 64, 8);
    for (bool jp2 : {false, true}) {
        SCOPED_TRACE(jp2);
        // Starts at 0, so the 128s expected below can only come from the decoder.
        std::vector<uint8_t> frame(64 * 64, 0);
        // The second argument adds the empty tile; the other tests pass false because they never
        // decode.
        Bytes payload = Codestream(flat, true);
        if (jp2) payload = Jp2File(payload, flat);
        ASSERT_TRUE(DecodeJpeg2000Frame(DecoderFormatFor(jp2 ? CodecKind::Jp2 : CodecKind::Jpc), payload.data(),
                                        static_cast<uint32_t>(payload.size()), {64, 64, 8}, frame.data()));
        // With no coded data the coefficients are zero, and unsigned 8-bit samples are shifted up
        // by half their range, 128. All 4096 pixels must hold it.
        EXPECT_EQ(std::count(frame.begin(), frame.end(), 128), 64 * 64);
    }
}

}  // namespace

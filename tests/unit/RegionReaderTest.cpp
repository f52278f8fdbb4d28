// Reading a rectangle of a frame: raw rows from the file and JPEG-2000 areas
// decoded alone must equal the whole frame read (decoded) and cropped, for
// every kind of code stream layout and rectangles across tile and
// code-block borders.
#include <openjpeg.h>

#include <cstring>
#include <functional>
#include <random>

#include "TestSupport.h"
#include "movie/Jpeg2000Decoder.h"
#include "movie/QmvMovie.h"
#include "movie/RegionReader.h"

namespace {

using qmvwriter::Bytes;

class RegionReaderTest : public testsupport::MovieTest {
protected:
    // Writes a movie of `count` frames of random samples, encoded by
    // `encode` (raw when empty), and opens it.
    void Make(uint16_t width, uint16_t height, uint16_t depth, const char* codec, int count,
              const qmvwriter::Jpeg2000Options& options = {}) {
        shape_ = {width, height, depth};
        std::mt19937 random(width * 7 + depth);
        std::vector<qmvwriter::Frame> frames;
        samples_.clear();
        for (int i = 0; i < count; ++i) {
            std::vector<uint16_t> s(size_t{width} * height);
            for (uint16_t& v : s) v = static_cast<uint16_t>(random() & ((1u << depth) - 1));
            samples_.push_back(s);
            frames.push_back({i * 0.5, codec[0] ? qmvwriter::EncodeJpeg2000(s, width, height, depth, options)
                                                : qmvwriter::RawPayload(s, depth)});
            ASSERT_FALSE(frames.back().payload.empty());
        }
        movie_ = qmvwriter::BuildMovie(qmvwriter::MakeHeader(width, height, depth, codec), frames);
        kind_ = codec[0] == 0 ? CodecKind::Raw : codec[2] == '2' ? CodecKind::Jp2 : CodecKind::Jpc;
        path_ = Write("movie.qmv", movie_);
        ASSERT_TRUE(file_.Open(path_.c_str()));
    }

    FramePayload Payload(uint32_t index) const {
        const uint64_t record = qmvwriter::RecordOffset(movie_, index);
        uint32_t recordSize;
        std::memcpy(&recordSize, movie_.data() + record, 4);
        return {record + kQmvRecordHeaderBytes, recordSize - kQmvRecordHeaderBytes, kind_, DecoderFormatFor(kind_)};
    }

    // The area's samples as they went into the movie, in the raw layout.
    Bytes Expected(uint32_t index, const FrameRect& a) const {
        Bytes out;
        for (uint32_t y = a.y; y < a.y + a.height; ++y)
            for (uint32_t x = a.x; x < a.x + a.width; ++x) {
                const uint16_t v = samples_[index][size_t{y} * shape_.width + x];
                out.push_back(static_cast<uint8_t>(v));
                if (shape_.depth > 8) out.push_back(static_cast<uint8_t>(v >> 8));
            }
        return out;
    }

    Bytes ReadArea(uint32_t index, const FrameRect& a, FrameFaultKind expected = FrameFaultKind::None) {
        const uint32_t sample = shape_.depth > 8 ? 2 : 1;
        Bytes out(a.Pixels() * sample + 1, 0xA5);  // one byte more: nothing is written past the area
        EXPECT_EQ(ReadFrameArea(file_, Payload(index), shape_, a, buffer_, bufferSize_, out.data()).Kind, expected);
        EXPECT_EQ(out.back(), 0xA5);
        out.pop_back();
        return out;
    }

    Bytes movie_;
    std::string path_;
    FrameShape shape_{};
    CodecKind kind_ = CodecKind::Raw;
    std::vector<std::vector<uint16_t>> samples_;
    MovieFile file_;
    std::unique_ptr<uint8_t[]> buffer_;
    uint32_t bufferSize_ = 0;
};

// Rectangles of a 100 x 70 frame: corners, borders of 32-pixel tiles and of
// 8- and 16-sample code blocks, single rows and columns, the whole frame.
const FrameRect kAreas[] = {
    {0, 0, 1, 1},    {99, 69, 1, 1}, {0, 69, 1, 1},    {31, 31, 2, 2},  {28, 30, 10, 5}, {14, 6, 5, 12},
    {0, 33, 100, 1}, {63, 0, 1, 70}, {60, 60, 40, 10}, {0, 0, 100, 70}, {7, 15, 17, 17},
};

TEST_F(RegionReaderTest, RawRowsEqualTheWholeFrame) {
    for (uint16_t depth : {8, 12, 16}) {
        SCOPED_TRACE(::testing::Message() << depth << "-bit");
        Make(100, 70, depth, "", 2);
        for (uint32_t frame : {0u, 1u})
            for (const FrameRect& a : kAreas) {
                SCOPED_TRACE(::testing::Message() << "frame " << frame << " area " << a.x << "," << a.y << " "
                                                  << a.width << "x" << a.height);
                EXPECT_EQ(ReadArea(frame, a), Expected(frame, a));
            }
        file_.Close();
    }
}

TEST_F(RegionReaderTest, RawRowsFarApartAreReadOneByOne) {
    // Rows of 16 KB: a narrow, tall area spans more than a single read
    // should fetch.
    Make(8192, 40, 16, "", 1);
    for (const FrameRect& a : {FrameRect{8000, 1, 3, 38}, FrameRect{0, 0, 1, 40}, FrameRect{8191, 39, 1, 1}})
        EXPECT_EQ(ReadArea(0, a), Expected(0, a));
}

TEST_F(RegionReaderTest, Jpeg2000AreasEqualTheWholeFrameDecodedAndCropped) {
    struct Layout {
        const char* name;
        const char* codec;
        uint16_t depth;
        std::function<void(opj_cparameters_t&, opj_image_t&)> tune;
    };
    auto blocks = [](int side) {
        return [side](opj_cparameters_t& p, opj_image_t&) { p.cblockw_init = p.cblockh_init = side; };
    };
    auto tiles = [](int tile, int block, uint32_t x0, uint32_t y0) {
        return [=](opj_cparameters_t& p, opj_image_t& image) {
            p.tile_size_on = OPJ_TRUE;
            p.cp_tdx = p.cp_tdy = tile;
            p.cblockw_init = p.cblockh_init = block;
            p.numresolution = 3;
            // The image area starts at (x0, y0) of the reference grid.
            image.x1 += x0;
            image.y1 += y0;
            image.x0 = x0;
            image.y0 = y0;
            image.comps[0].x0 = x0;
            image.comps[0].y0 = y0;
        };
    };
    const Layout layouts[] = {
        {"untiled, 16 x 16 blocks, code stream", "JPC", 12, blocks(16)},
        {"untiled, 8 x 8 blocks, JP2 file", "JP2", 16, blocks(8)},
        {"32 x 32 tiles, 8 x 8 blocks, code stream", "JPC", 12, tiles(32, 8, 0, 0)},
        {"32 x 32 tiles, image offset 5, 3, JP2 file", "JP2", 8, tiles(32, 16, 5, 3)},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        qmvwriter::Jpeg2000Options options;
        options.jp2File = l.codec[2] == '2';
        options.tune = l.tune;
        Make(100, 70, l.depth, l.codec, 1, options);
        const FramePayload p = Payload(0);
        Bytes whole(100 * 70 * (l.depth > 8 ? 2 : 1));
        ASSERT_TRUE(DecodeJpeg2000Frame(p.decoderFormat, movie_.data() + p.offset, p.size, shape_, whole.data()));
        for (const FrameRect& a : kAreas) {
            SCOPED_TRACE(::testing::Message() << "area " << a.x << "," << a.y << " " << a.width << "x" << a.height);
            Bytes cropped;
            const uint32_t sample = l.depth > 8 ? 2 : 1;
            for (uint32_t y = a.y; y < a.y + a.height; ++y) {
                const uint8_t* row = whole.data() + (size_t{y} * 100 + a.x) * sample;
                cropped.insert(cropped.end(), row, row + a.width * sample);
            }
            const Bytes area = ReadArea(0, a);
            EXPECT_EQ(area, cropped);
            EXPECT_EQ(area, Expected(0, a));
        }
        file_.Close();
    }
}

TEST_F(RegionReaderTest, RefusesWhatAWholeFrameReadRefuses) {
    Make(20, 10, 12, "", 2);
    const FrameRect a{2, 2, 3, 3};
    // A payload shorter than a frame.
    FramePayload p = Payload(0);
    p.size = 20 * 10 * 2 - 1;
    Bytes out(18);
    EXPECT_EQ(ReadFrameArea(file_, p, shape_, a, buffer_, bufferSize_, out.data()).Kind, FrameFaultKind::ShortRecord);
    // Areas that do not lie inside the frame.
    for (const FrameRect& bad : {FrameRect{19, 0, 2, 1}, FrameRect{0, 10, 1, 1}, FrameRect{0, 0, 0, 1}})
        EXPECT_EQ(ReadFrameArea(file_, Payload(0), shape_, bad, buffer_, bufferSize_, out.data()).Kind,
                  FrameFaultKind::OutsideFrame);
    // The file cut short since it was indexed: the last frame is gone.
    file_.Close();
    movie_.resize(movie_.size() - 1);
    Write("movie.qmv", movie_);
    ASSERT_TRUE(file_.Open(path_.c_str()));
    ReadArea(1, a, FrameFaultKind::FileCutShort);
    EXPECT_EQ(ReadArea(0, a), Expected(0, a));

    // A JPEG-2000 payload whose code blocks are damaged, and one of another
    // frame size.
    file_.Close();
    Make(20, 10, 12, "JPC", 1);
    Bytes damaged = movie_;
    const FramePayload jp = Payload(0);
    for (uint32_t i = jp.size / 2; i < jp.size; ++i) damaged[jp.offset + i] = 0xFF;
    file_.Close();
    movie_ = damaged;
    Write("movie.qmv", movie_);
    ASSERT_TRUE(file_.Open(path_.c_str()));
    ReadArea(0, a, FrameFaultKind::Undecodable);
    shape_.width = 21;
    ReadArea(0, a, FrameFaultKind::Undecodable);
}

// A frame refused by the area reader is refused in the words the viewer
// gives for the whole frame (the frame reader's reason), whatever the
// damage and whichever part of it is read.
TEST_F(RegionReaderTest, ARefusedAreaGivesTheViewersReasonForTheFrame) {
    struct Case {
        const char* name;
        const char* codec;
        std::function<void(Bytes& movie, const FramePayload& frame1)> damage;  // before the movie is opened
        bool cutAfterOpening;                                                   // then frame 1 loses its last byte
        FrameFaultKind fault;
    };
    const Case cases[] = {
        {"raw record short", "",
         [](Bytes& m, const FramePayload& p) {
             // The record one byte shorter, its last byte dropped.
             const uint32_t size = p.size + kQmvRecordHeaderBytes - 1;
             std::memcpy(m.data() + p.offset - kQmvRecordHeaderBytes, &size, 4);
             m.erase(m.begin() + static_cast<ptrdiff_t>(p.offset + p.size - 1));
         },
         false, FrameFaultKind::ShortRecord},
        {"raw file cut since", "", [](Bytes&, const FramePayload&) {}, true, FrameFaultKind::FileCutShort},
        {"JPEG-2000 code blocks", "JPC",
         [](Bytes& m, const FramePayload& p) {
             for (uint32_t i = p.size / 2; i < p.size; ++i) m[p.offset + i] = 0xFF;
         },
         false, FrameFaultKind::Undecodable},
        {"JPEG-2000 size marker", "JP2",
         [](Bytes& m, const FramePayload& p) { std::memset(m.data() + p.offset, 0, p.size); }, false,
         FrameFaultKind::Undecodable},
        {"JPEG-2000 file cut since", "JPC", [](Bytes&, const FramePayload&) {}, true, FrameFaultKind::FileCutShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(40, 24, 12, c.codec, 2);
        file_.Close();
        c.damage(movie_, Payload(1));
        Write("movie.qmv", movie_);
        QmvMovie movie;
        std::string message;
        ASSERT_TRUE(OpenQmvMovie(path_.c_str(), movie, message)) << message;
        ASSERT_EQ(movie.FrameCount(), 2u);
        if (c.cutAfterOpening) {
            movie_.resize(movie_.size() - 1);
            Write("movie.qmv", movie_);
        }
        std::vector<uint8_t> raw(movie.FrameBytes);
        std::unique_ptr<uint8_t[]> payload;
        uint32_t payloadSize = 0;
        FrameFault whole;
        ASSERT_FALSE(ReadQmvFrame(movie, 1, raw.data(), payload, payloadSize, &whole));
        ASSERT_FALSE(whole.Reason().empty());
        ASSERT_TRUE(file_.Open(path_.c_str()));
        const FramePayload where{movie.FrameIndex.Offsets[1], movie.FrameIndex.Sizes[1], movie.Codec, DecoderFormatFor(movie.Codec)};
        for (const FrameRect& a : {FrameRect{0, 0, 40, 24}, FrameRect{33, 17, 5, 4}, FrameRect{1, 2, 3, 3}}) {
            std::vector<uint8_t> out(a.Pixels() * 2);
            const FrameFault fault = ReadFrameArea(file_, where, shape_, a, buffer_, bufferSize_, out.data(), 1);
            EXPECT_EQ(fault.Kind, c.fault);
            EXPECT_EQ(fault.Kind, whole.Kind);
            EXPECT_EQ(fault.Reason(), whole.Reason()) << a.x << "," << a.y;
        }
        file_.Close();
    }
}

}  // namespace

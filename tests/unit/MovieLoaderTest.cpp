/*
 * Loads small movie files built for the purpose and checks what LoadMovie makes of them: the frame
 * index, the header and shot number, the viewer's intensity window and the message shown. A test
 * builds the bytes with the qmvwriter helpers, often patches or shortens them, writes them to a
 * file and passes its path to Load, which keeps the result in m for the checks. The expected
 * offsets rest on the file layout: a header of 286 bytes by default, then records of a 4-byte
 * size, an 8-byte time and the payload, where the size counts its own 12-byte header. Load does
 * not clear Messages(), so a loop that counts messages must do so before loading again.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "TestSupport.h"
#include "movie/MovieLoader.h"

namespace {

using qmvwriter::BuildMovie;
using qmvwriter::Bytes;
using qmvwriter::Frame;
using qmvwriter::MakeHeader;
using testsupport::Messages;

class Loader : public testsupport::MovieTest {
protected:
    // A movie with the given frame times (a raw 8-bit one of 4 x 2 pixels
    // unless told otherwise); payloads are 8 bytes whatever the geometry.
    static Bytes Movie(const std::vector<double>& times, QmvHeader h = MakeHeader(4, 2, 8)) {
        // The short payloads load even under a 640 x 480 header, because loading does not compare
        // a record's size with the size of a frame.
        std::vector<Frame> frames;
        for (size_t i = 0; i < times.size(); ++i) frames.push_back({times[i], Bytes(8, uint8_t(i))});
        return BuildMovie(h, frames);
    }
    // Copies with memcpy because a record may start at an address not aligned for a 32-bit value.
    // The bytes go in the machine's own order, and nothing checks the range, so at + 4 must not
    // exceed b.size().
    static void Put32(Bytes& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

    // Loads the movie at `path`, kept in m, and returns its frame count.
    uint32_t Load(const std::string& path) {
        m = LoadMovie(path.c_str());
        return FramesOf(m);
    }
    // Replaced by the next Load, so a check must read it before loading again.
    SharedMovie m;
};

TEST_F(Loader, IndexesRecordsAndKeepsHeader) {
    QmvHeader h = MakeHeader(640, 480, 12);
    h.Shot = -42;
    // Three different payload sizes make a wrong step between records show up in the offsets.
    // Record 0 starts at 286 and takes 112 bytes, record 1 starts at 398 and takes 19, record 2
    // starts at 417, so the payloads start at 298, 410 and 429. The last one is empty and still
    // counts as a frame.
    std::vector<Frame> frames = {{0.0, Bytes(100)}, {0.001, Bytes(7)}, {0.003, Bytes(0)}};
    const std::string path = Write("m.qmv", BuildMovie(h, frames));
    // The window starts out set for 8 bits, so that the load has something to rescale. Going to 12
    // bits turns the minimum of 100 into 100 * 4095 / 255 = 1605.88, cut to 1605.
    ViewerSettings.PixelMax = 255;
    ViewerSettings.ImageMax = 255;
    ViewerSettings.ImageMin = 100;

    ASSERT_EQ(Load(path), 3u);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(m->MovieHeader.NumFrames, 3u);
    EXPECT_EQ(m->MovieHeader.Width, 640);
    EXPECT_EQ(m->ShotNumber, -42);
    // Samples of 12 bits take two bytes: 640 * 480 * 2 = 614400.
    EXPECT_EQ(m->FrameBytes, 614400u);
    EXPECT_EQ(m->FrameIndex.Offsets[0], 286u + 12);
    EXPECT_EQ(m->FrameIndex.Offsets[1], 286u + 12 + 100 + 12);
    EXPECT_EQ(m->FrameIndex.Offsets[2], 286u + 2 * 12 + 107 + 12);
    EXPECT_EQ(m->FrameIndex.Sizes[0], 100u);
    EXPECT_EQ(m->FrameIndex.Sizes[1], 7u);
    EXPECT_EQ(m->FrameIndex.Sizes[2], 0u);
    EXPECT_EQ(m->FrameIndex.Times[2], 0.003);
    EXPECT_DOUBLE_EQ(m->MinInterval, 0.001);
    // The intensity window follows the movie's depth.
    EXPECT_EQ(ViewerSettings.PixelMax, 4095);
    EXPECT_EQ(ViewerSettings.ImageMax, 4095);
    EXPECT_EQ(ViewerSettings.ImageMin, 1605);
}

TEST_F(Loader, FrameBytesByDepth) {
    // Depths on both sides of the step from one to two bytes per sample: 8 bits still give 640 *
    // 480 = 307200 bytes, 9 bits already give twice that.
    struct Case {
        uint16_t depth;
        uint32_t bytes;
    } cases[] = {{1, 307200}, {8, 307200}, {9, 614400}, {12, 614400}, {16, 614400}};
    for (const Case& c : cases) {
        const std::string path = Write("d.qmv", Movie({0}, MakeHeader(640, 480, c.depth)));
        ASSERT_EQ(Load(path), 1u);
        EXPECT_EQ(m->FrameBytes, c.bytes) << "depth " << c.depth;
    }
}

TEST_F(Loader, MinInterval) {
    // The interval is a signed difference of neighbouring times, so times that run back give a
    // negative one: 0.001 - 0.002 = -0.001. A single frame has no neighbour and leaves 1e10. A NaN
    // time must come through as NaN, where a plain less-than comparison would skip it and leave
    // 1e10.
    struct Case {
        std::vector<double> times;
        double expected;
    } cases[] = {
        {{0.0, 0.001, 0.003}, 0.001},
        {{0.0, 0.002, 0.001}, -0.001},
        {{0.0}, 1e10},
        {{0.0, NAN, 0.5}, NAN},
    };
    for (const Case& c : cases) {
        const std::string path = Write("t.qmv", Movie(c.times));
        ASSERT_EQ(Load(path), c.times.size());
        // NaN is equal to nothing, itself included, so it needs a check of its own.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(m->MinInterval));
        else
            EXPECT_DOUBLE_EQ(m->MinInterval, c.expected);
    }
}

// Every refusal, with the exact message (or none) the user sees.
TEST_F(Loader, Refusals) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string message;  // %s stands for the path
    };
    // Two records of 20 bytes after the header, 326 bytes in all; the damaged cases below are cut
    // or patched from it.
    const Bytes good = Movie({0, 0.1});
    auto withCodec = [&](const char* codec) {
        QmvHeader h = MakeHeader(4, 2, 8);
        qmvwriter::SetField(h.Codec, codec);
        return Movie({0}, h);
    };
    // Takes b by value, so that good stays whole for the next case.
    auto patched = [&](size_t at, uint32_t v, Bytes b) {
        Put32(b, at, v);
        return b;
    };
    QmvHeader noFrames = MakeHeader(4, 2, 8);
    // Several cases miss a limit by a single byte: 11 of the 12 id bytes, a header size (stored at
    // offset 8) of 11, 11 bytes of the first record header, and a record size of 11. The largest
    // frame would need 65535 * 65535 * 2 = 8589672450 bytes, more than 32 bits can count. A movie
    // without frames gives 0 like a refusal, but silently.
    std::vector<Case> cases = {
        {"short id", Bytes(good.begin(), good.begin() + 11), "Can't read file id of '%s'"},
        {"empty file", Bytes(), "Can't read file id of '%s'"},
        {"bad magic", patched(0, 0x00574D51 /* "QMW" */, good), "'%s' is not an QMV file"},
        {"lower-case magic",
         [&] {
             Bytes b = good;
             b[0] = 'q';
             return b;
         }(),
         "'%s' is not an QMV file"},
        {"short header", Bytes(good.begin(), good.begin() + 200), "Can't read file header of '%s'"},
        {"header size below 12", patched(8, 11, good), "Can't read file header of '%s'"},
        {"header size past the end", patched(8, 100000, good), "Can't read file header of '%s'"},
        {"lower-case jp2", withCodec("jp2"), "Can't read QMV file with (jp2) codec"},
        {"long codec", withCodec("MJPEG2000"), "Can't read QMV file with (MJPEG200) codec"},
        {"no frames", BuildMovie(noFrames, {}), ""},
        {"depth 0", Movie({0}, MakeHeader(4, 2, 0)), "Can't read '%s': pixel depth 0 is not 1 to 16"},
        {"depth 17", Movie({0}, MakeHeader(4, 2, 17)), "Can't read '%s': pixel depth 17 is not 1 to 16"},
        {"frame too large", Movie({0}, MakeHeader(65535, 65535, 16)),
         "Can't read '%s': frames of 65535 x 65535 pixels cannot be shown"},
        {"empty frame", Movie({0}, MakeHeader(0, 5, 8)), "Can't read '%s': frames of 0 x 5 pixels cannot be shown"},
        {"first record missing", Bytes(good.begin(), good.begin() + 286 + 11), "Can't read record 0 header of (%s)"},
        {"first record shorter than its header", patched(286, 11, good), "Can't read record 0 header of (%s)"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Messages().clear();
        const std::string path = Write("r.qmv", c.bytes);
        EXPECT_EQ(Load(path), 0u);
        if (c.message.empty()) {
            EXPECT_TRUE(Messages().empty());
        } else {
            std::string expected = c.message;
            // The codec messages carry no path, so a missing placeholder is no error here.
            if (auto at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, path);
            ASSERT_EQ(Messages().size(), 1u);
            EXPECT_EQ(Messages()[0], expected);
        }
    }
    Messages().clear();
    EXPECT_EQ(Load(Path("missing.qmv")), 0u);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Can't open file (" + Path("missing.qmv") + ")");
}

TEST_F(Loader, CodecRule) {
    // Judging by these cases, a first byte up to the space, or from 0x80 on, is accepted whatever
    // follows, as if compared as a signed char. From '!' on, the name must begin with JP2 or JPC
    // in capitals; what comes after that does not matter, as JP2000 shows.
    struct Case {
        std::string codec;
        bool accepted;
    } cases[] = {
        {std::string("\0JP2", 4), true},
        {" x", true},
        {"\x1f", true},
        {"\x80zz", true},
        {"\xff", true},
        {"JP2", true},
        {"JPC", true},
        {"JP2000", true},
        {"JPX", false},
        {"!", false},
        {"raw", false},
        {"jpc", false},
    };
    for (const Case& c : cases) {
        QmvHeader h = MakeHeader(4, 2, 8);
        // Copied by length, because a name that starts with a zero byte would end at once if
        // treated as a C string. The name must fit into the field, as nothing here checks it.
        std::memset(h.Codec, 0, sizeof h.Codec);
        std::memcpy(h.Codec, c.codec.data(), c.codec.size());
        const std::string path = Write("c.qmv", Movie({0}, h));
        EXPECT_EQ(Load(path), c.accepted ? 1u : 0u) << "codec " << c.codec;
    }
}

TEST_F(Loader, TruncatedWalkKeepsEarlierFrames) {
    Bytes movie = Movie({0, 0.5, 1.0});
    // Records of 20 bytes start at 286, 306 and 326. Cutting the file to 311 bytes leaves 5 of the
    // 12 header bytes of record 1, so the frame count must drop from the declared 3 to 1.
    const size_t second = qmvwriter::RecordOffset(movie, 1);
    movie.resize(second + 5);  // the second record header lies past the end
    const std::string path = Write("t.qmv", movie);
    EXPECT_EQ(Load(path), 1u);
    EXPECT_EQ(m->MovieHeader.NumFrames, 1u);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Can't read record 1 header of (" + path + ")");
}

// A record whose payload the end of the file cuts off can never be read:
// the movie ends before it, and the message tells how many frames remain.
TEST_F(Loader, RecordsCutOffByTheEndOfTheFile) {
    // Four 6 x 4 frames of 12 bits, raw or JPEG-2000.
    auto fixture = [](const char* codec) {
        // An empty codec name means raw samples; otherwise the third letter chooses between JP2,
        // wrapped as a file, and JPC. The 24 samples fill one 6 x 4 frame.
        std::vector<Frame> frames;
        for (int i = 0; i < 4; ++i) {
            const std::vector<uint16_t> samples(24, static_cast<uint16_t>(100 * i));
            frames.push_back({i * 0.01, codec[0]
                                            ? qmvwriter::EncodeJpeg2000(samples, 6, 4, 12, {.jp2File = codec[2] == '2'})
                                            : qmvwriter::RawPayload(samples, 12)});
        }
        return BuildMovie(MakeHeader(6, 4, 12, codec), frames);
    };
    auto cut = [](Bytes movie, size_t bytes) {
        movie.resize(movie.size() - bytes);
        return movie;
    };
    // Only the size field changes, while the file keeps its length, so the records after the
    // damaged one are still there but can no longer be reached.
    auto claiming = [](Bytes movie, uint32_t record, uint32_t recordSize) {
        Put32(movie, qmvwriter::RecordOffset(movie, record), recordSize);
        return movie;
    };
    // Ends the file one byte before record 1, which leaves record 0 its full header and all but
    // the last byte of its payload.
    auto firstPayloadCut = [&](const char* codec) {
        Bytes movie = fixture(codec);
        movie.resize(qmvwriter::RecordOffset(movie, 1) - 1);
        return movie;
    };
    // The message says what the record claims and what the file still
    // holds from its start: a cut-off file and a damaged size look alike.
    auto cutOff = [](uint64_t claimed, uint64_t left, const char* shown) {
        // Both byte counts run from the start of the record, so they include its 12-byte header.
        // The %d and %s stay in the text until the loop below knows the path.
        return "Can't read record %d of (%s): it claims " + std::to_string(claimed) + " bytes and only " +
               std::to_string(left) + " remain (the file is cut off or the record is damaged); " + shown +
               " can be shown";
    };
    const Bytes raw = fixture(""), jp2 = fixture("JP2"), jpc = fixture("JPC");
    // Needs a following record to measure against; the last record is measured up to the end of
    // the file instead.
    auto recordSize = [](const Bytes& movie, uint32_t record) {
        return qmvwriter::RecordOffset(movie, record + 1) - qmvwriter::RecordOffset(movie, record);
    };
    auto left = [](const Bytes& movie, uint32_t record, size_t cutBytes) {
        return movie.size() - cutBytes - qmvwriter::RecordOffset(movie, record);
    };
    const uint64_t rawLast = recordSize(raw, 3), jp2Last = jp2.size() - qmvwriter::RecordOffset(jp2, 3),
                   jpcLast = jpc.size() - qmvwriter::RecordOffset(jpc, 3);
    // The claim of 0xFFFFFFF0 bytes guards against 32-bit sums: added to the record's start it
    // would wrap to 16 bytes before that start and seem to fit the file. The last case shows that
    // a payload may end exactly where the file does.
    struct Case {
        const char* what;
        Bytes bytes;
        uint32_t frames;
        std::string message;  // %d the record, %s the path
    } cases[] = {
        {"raw, last payload one byte short", cut(raw, 1), 3, cutOff(rawLast, rawLast - 1, "3 frames")},
        {"JP2, last payload half there", cut(jp2, 20), 3, cutOff(jp2Last, jp2Last - 20, "3 frames")},
        {"JPC, last payload one byte short", cut(jpc, 1), 3, cutOff(jpcLast, jpcLast - 1, "3 frames")},
        {"raw record claiming more than the file holds", claiming(raw, 1, 100000), 1,
         cutOff(100000, left(raw, 1, 0), "1 frame")},
        {"JP2 record claiming more than the file holds", claiming(jp2, 2, 100000), 2,
         cutOff(100000, left(jp2, 2, 0), "2 frames")},
        {"record claiming 4 GiB", claiming(raw, 2, 0xFFFFFFF0u), 2, cutOff(0xFFFFFFF0u, left(raw, 2, 0), "2 frames")},
        {"raw, first payload cut", firstPayloadCut(""), 0,
         cutOff(recordSize(raw, 0), recordSize(raw, 0) - 1, "no frame")},
        {"JP2, first payload cut", firstPayloadCut("JP2"), 0,
         cutOff(recordSize(jp2, 0), recordSize(jp2, 0) - 1, "no frame")},
        {"last payload ending at the end of the file", jpc, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Messages().clear();
        const std::string path = Write("cut.qmv", c.bytes);
        EXPECT_EQ(Load(path), c.frames);
        if (c.frames > 0) {
            EXPECT_EQ(m->MovieHeader.NumFrames, c.frames);
            // Every frame kept lies wholly inside the file.
            for (uint32_t i = 0; i < c.frames; ++i)
                EXPECT_LE(m->FrameIndex.Offsets[i] + m->FrameIndex.Sizes[i], c.bytes.size()) << "frame " << i;
        }
        // Must leave before the replacements below, since std::string::replace throws when find
        // has found no placeholder.
        if (c.message.empty()) {
            EXPECT_TRUE(Messages().empty());
            continue;
        }
        std::string expected = c.message;
        // The walk stops at the first record it cannot keep, and records count from 0, so the
        // number of frames kept is also the number of the record named in the message.
        expected.replace(expected.find("%d"), 2, std::to_string(c.frames));
        expected.replace(expected.find("%s"), 2, path);
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0], expected);
    }
}

// Once the record walk is reached, whatever it finds, the shot number is
// taken and the intensity window follows the movie's depth; a refusal
// before the walk changes neither.
TEST_F(Loader, ShotAndLimitsFollowEveryLoadThatReachesTheWalk) {
    QmvHeader h = MakeHeader(4, 2, 12);
    h.Shot = -42;
    const Bytes good = Movie({0, 0.5}, h);
    QmvHeader refused = h;
    qmvwriter::SetField(refused.Codec, "jpx");
    struct Case {
        const char* what;
        Bytes bytes;
        uint32_t frames;
        bool walked;
    } cases[] = {
        {"two frames", good, 2, true},
        {"first record header missing", Bytes(good.begin(), good.begin() + 286 + 11), 0, true},
        {"no frames declared", BuildMovie(h, {}), 0, true},
        {"codec refused", Movie({0, 0.5}, refused), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset for every case, because an earlier load has already moved the window to 4095 and a
        // refused load could then not be told from one that changed it.
        ViewerSettings.PixelMax = 255;
        ViewerSettings.ImageMax = 255;
        ViewerSettings.ImageMin = 100;
        EXPECT_EQ(Load(Write("s.qmv", c.bytes)), c.frames);
        // Read after a refusal too, so LoadMovie must return a movie object even then, with the
        // shot number still 0.
        EXPECT_EQ(m->ShotNumber, c.walked ? -42 : 0);
        EXPECT_EQ(ViewerSettings.PixelMax, c.walked ? 4095 : 255);
        EXPECT_EQ(ViewerSettings.ImageMax, c.walked ? 4095 : 255);
        EXPECT_EQ(ViewerSettings.ImageMin, c.walked ? 1605 : 100);
    }
}

TEST_F(Loader, HeaderSizes) {
    // A header of exactly 12 bytes: everything after the id reads as zero,
    // so there are no frames and nothing is said.
    QmvHeader h = MakeHeader(4, 2, 8);
    h.HeaderSize = 12;
    const std::string tiny = Write("tiny.qmv", BuildMovie(h, {{0, Bytes(8)}}, false));
    // The depth reads as zero as well, which would bring the pixel depth message, so the frame
    // count has to be judged before the depth.
    EXPECT_EQ(Load(tiny), 0u);
    EXPECT_TRUE(Messages().empty());

    // A longer header: the record keeps 286 bytes, the records start later.
    h = MakeHeader(4, 2, 8);
    // The first record starts at 400, so its payload starts at 400 + 12 = 412.
    h.HeaderSize = 400;
    qmvwriter::SetField(h.Camera, "long header");
    const std::string longer = Write("long.qmv", BuildMovie(h, {{0.25, Bytes(8, 9)}}));
    ASSERT_EQ(Load(longer), 1u);
    EXPECT_EQ(m->FrameIndex.Offsets[0], 412u);
    EXPECT_EQ(m->FrameIndex.Times[0], 0.25);
    EXPECT_STREQ(m->MovieHeader.Camera, "long header");
}

TEST_F(Loader, DamagedFrameCountCannotExhaustMemory) {
    // A header claiming four billion frames over a file with three records:
    // the index is sized by what the file can hold.
    Bytes movie = Movie({0, 1, 2});
    // The file is 286 + 3 * 20 = 346 bytes long, so it has room for at most 60 / 12 = 5 record
    // headers. The check looks at the capacity, since memory reserved and not used would count
    // too.
    Put32(movie, offsetof(QmvHeader, NumFrames), 0xFFFFFFFFu);
    const std::string path = Write("huge.qmv", movie);
    EXPECT_EQ(Load(path), 3u);
    EXPECT_LE(m->FrameIndex.Offsets.capacity(), (movie.size() - 286) / 12);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Can't read record 3 header of (" + path + ")");
}

TEST_F(Loader, RecordOfZeroSizeEndsTheWalk) {
    // A record size of 0 would index the same record forever.
    Bytes movie = Movie({0, 1, 2});
    // A size below the 12 bytes of the record header ends the walk, and record 2 is lost with it
    // although it is intact.
    Put32(movie, qmvwriter::RecordOffset(movie, 1), 0);
    const std::string path = Write("zero.qmv", movie);
    EXPECT_EQ(Load(path), 1u);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Can't read record 1 header of (" + path + ")");
}

TEST_F(Loader, OffsetsCarryPast4GiB) {
    // Frame 1's record starts at 0xFFFFFFF8; the file is sparse.
    const std::string path = Path("sparse.qmv");
    QmvHeader h = MakeHeader(4, 2, 8);
    h.NumFrames = 2;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(&h, sizeof h, 1, f);
    // The size carries the walk from 286 to exactly 0xFFFFFFF8. The payload of frame 1 then starts
    // 12 bytes on, at 0x100000004, where a 32-bit offset would have wrapped to 4.
    QmvRecordHeader r0{static_cast<uint32_t>(0xFFFFFFF8u - 286u), 0.0};
    std::fwrite(&r0, sizeof r0, 1, f);
    // Seeking past the end and writing there leaves a hole, so the file takes little disk space
    // where the file system supports it.
    ASSERT_EQ(fseeko(f, 0xFFFFFFF8LL, SEEK_SET), 0);
    QmvRecordHeader r1{12 + 8, 0.002};
    std::fwrite(&r1, sizeof r1, 1, f);
    const uint8_t pixels[8] = {};
    std::fwrite(pixels, 1, sizeof pixels, f);
    // Buffered data may only reach the file here, so a failed write can still show up at this
    // point.
    ASSERT_EQ(std::fclose(f), 0);

    ASSERT_EQ(Load(path), 2u);
    EXPECT_EQ(m->FrameIndex.Offsets[1], 0x100000004ull);
    EXPECT_EQ(m->FrameIndex.Sizes[1], 8u);
    EXPECT_DOUBLE_EQ(m->MinInterval, 0.002);
}

#if !defined(__SANITIZE_ADDRESS__)
// Loads `path` with 1 GiB of address space, prints the message and exits 0
// when the load was refused with an empty index.
[[noreturn]] void LoadUnderMemoryLimit(const std::string& path) {
    // Run this only in a child process: the hard limit is lowered too, which an ordinary process
    // cannot undo, and the function ends in exit. AddressSanitizer reserves far more address space
    // than this, hence the condition around it.
    rlimit limit{1u << 30, 1u << 30};
    setrlimit(RLIMIT_AS, &limit);
    const SharedMovie m = LoadMovie(path.c_str());
    std::fprintf(stderr, "%s", Messages().empty() ? "" : Messages()[0].c_str());
    // Checks the capacity as well, so that a failed load does not hold on to part of the index.
    std::exit(FramesOf(m) == 0 && (!m || m->FrameIndex.Offsets.capacity() == 0) ? 0 : 1);
}

// An index that cannot be allocated is refused with a message. The child
// process runs under a 1 GiB address-space limit; the file, a sparse 2 GiB,
// could hold 178 million records.
TEST_F(Loader, AllocationFailureIsReported) {
    const std::string path = Path("alloc.qmv");
    QmvHeader h = MakeHeader(4, 2, 8);
    h.NumFrames = 0xFFFFFFFFu;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(&h, sizeof h, 1, f);
    std::fclose(f);
    // Extends the file with zeros to 2147483648 bytes. After the header that is room for
    // 2147483362 / 12 = 178956946 records, the number in the message, and their 8-byte offsets
    // alone need about 1.4 GB, more than the limit. Record 0 would have a size of 0, so a walk
    // would end with another message: the allocation must come first.
    ASSERT_EQ(truncate(path.c_str(), 2LL << 30), 0);
    EXPECT_EXIT(LoadUnderMemoryLimit(path), testing::ExitedWithCode(0),
                "Can't allocate the index of 178956946 frames of '.*alloc.qmv'");
}
#endif

}  // namespace

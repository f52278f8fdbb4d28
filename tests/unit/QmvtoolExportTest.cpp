// qmvtool export, run as a user would, against files computed here from
// the samples that went into each movie.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <random>
#include <sstream>

#include "PngDecode.h"
#include "TestSupport.h"
#include "display/BitmapInfo.h"
#include "display/ColourMaps.h"
#include "display/Demosaic.h"

namespace {

using qmvwriter::Bytes;

struct Fixture {
    const char* name;
    const char* codec;
    uint16_t width, height, depth, colour;
    int32_t shot;
};

// Every kind of movie the viewer reads.
const Fixture kFixtures[] = {
    {"raw8", "", 5, 3, 8, 0, 77},       {"raw12", "", 6, 4, 12, 0, 77},   {"raw16", "", 7, 2, 16, 0, -5},
    {"jp2", "JP2", 9, 5, 12, 0, 4012},  {"jpc", "JPC", 6, 6, 16, 0, 0},   {"raw1", "", 4, 4, 1, 0, 3},
    {"fourcolumn", "", 8, 4, 8, 1, 12}, {"bayer", "JP2", 6, 4, 8, 2, 12},
};

class QmvtoolExport : public testsupport::MovieTest {
protected:
    struct Run {
        int status;
        std::string out, err;
    };

    Run Tool(const std::string& args) {
        const std::string command =
            std::string(QMVTOOL_PATH) + " " + args + " >" + Path("out.txt") + " 2>" + Path("err.txt");
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(Path("out.txt")), Slurp(Path("err.txt"))};
    }
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static Bytes ReadBytes(const std::string& path) {
        const std::string s = Slurp(path);
        return Bytes(s.begin(), s.end());
    }

    // Writes the fixture's movie of three frames; keeps the samples.
    std::string Movie(const Fixture& f) {
        samples_.clear();
        std::mt19937 random(f.width * 31 + f.depth);
        std::vector<qmvwriter::Frame> frames;
        for (int i = 0; i < 3; ++i) {
            std::vector<uint16_t> s(size_t{f.width} * f.height);
            for (uint16_t& v : s) v = static_cast<uint16_t>(random() & ((1u << f.depth) - 1));
            samples_.push_back(s);
            frames.push_back({i * 0.01, f.codec[0] ? qmvwriter::EncodeJpeg2000(s, f.width, f.height, f.depth,
                                                                               {.jp2File = f.codec[2] == '2'})
                                                   : qmvwriter::RawPayload(s, f.depth)});
        }
        QmvHeader h = qmvwriter::MakeHeader(f.width, f.height, f.depth, f.codec);
        h.Shot = f.shot;
        h.Colour = f.colour;
        return Write(std::string(f.name) + ".qmv", qmvwriter::BuildMovie(h, frames));
    }

    static std::string FileName(const Fixture& f, int frame, const char* ext) {
        char name[64];
        std::snprintf(name, sizeof name, "%s%d_%04d.%s", f.shot < 0 ? "z" : "", f.shot < 0 ? -f.shot : f.shot, frame,
                      ext);
        return name;
    }

    // The display value of a sample, with the halves-up rounding of the
    // viewer, computed the plain way.
    static uint8_t Display(uint32_t v, int64_t lo, int64_t hi) {
        if (v > hi) return 255;
        if (v <= lo) return 0;
        return static_cast<uint8_t>(((v - lo) * 255 * 2 + (hi - lo)) / (2 * (hi - lo)));
    }

    // The BMP the viewer shows for frame `i` with the window (lo, hi) and
    // the palette `colours` (1024 bytes).
    Bytes ExpectedBmp(const Fixture& f, int i, int64_t lo, int64_t hi, const uint8_t* colours) const {
        const uint32_t stride = MappedStrideFor(f.width);
        Bytes mapped(size_t{stride} * f.height, 0);
        for (uint32_t y = 0; y < f.height; ++y)
            for (uint32_t x = 0; x < f.width; ++x)
                mapped[size_t{f.height - 1 - y} * stride + x] = Display(samples_[i][size_t{y} * f.width + x], lo, hi);
        const bool colour = f.colour == 1 || f.colour == 2;
        Bytes pixels = mapped;
        const uint32_t rowBytes = colour ? RgbStrideFor(f.width) : stride;
        if (colour) {
            pixels.assign(size_t{rowBytes} * f.height, 0);
            (f.colour == 1 ? DemosaicFourColumn : DemosaicBayer)(mapped.data(), stride, pixels.data(), rowBytes,
                                                                 f.width, f.height);
        }
        const uint32_t offset = colour ? 54 : 1078;
        Bytes file;
        auto put = [&](uint32_t v, int bytes) {
            for (int b = 0; b < bytes; ++b) file.push_back(static_cast<uint8_t>(v >> (8 * b)));
        };
        file.push_back('B');
        file.push_back('M');
        put(offset + rowBytes * f.height, 4);
        put(0, 4);
        put(offset, 4);
        put(40, 4);
        put(f.width, 4);
        put(f.height, 4);
        put(1, 2);
        put(colour ? 24 : 8, 2);
        put(0, 4);
        put(rowBytes * f.height, 4);
        for (int zeros = 0; zeros < 4; ++zeros) put(0, 4);  // resolutions and colour counts
        if (!colour) file.insert(file.end(), colours, colours + 1024);
        // The padding bytes of the rows are the viewer's; compare them as written.
        file.insert(file.end(), pixels.begin(), pixels.end());
        return file;
    }

    std::vector<std::vector<uint16_t>> samples_;
};

// Compares a written BMP with the expected one, ignoring row padding.
void ExpectSameBmp(const Bytes& got, const Bytes& want, const Fixture& f) {
    ASSERT_EQ(got.size(), want.size());
    const bool colour = f.colour == 1 || f.colour == 2;
    const uint32_t offset = colour ? 54 : 1078;
    const uint32_t rowBytes = colour ? RgbStrideFor(f.width) : MappedStrideFor(f.width);
    const uint32_t used = colour ? 3u * f.width : f.width;
    EXPECT_TRUE(std::equal(want.begin(), want.begin() + offset, got.begin())) << "headers differ";
    for (uint32_t r = 0; r < f.height; ++r) {
        const size_t at = offset + size_t{r} * rowBytes;
        EXPECT_TRUE(std::equal(want.begin() + at, want.begin() + at + used, got.begin() + at)) << "row " << r;
    }
}

TEST_F(QmvtoolExport, EveryKindOfMovieInEveryFormat) {
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        const std::string movie = Movie(f);
        const std::string out = Path(f.name);
        std::filesystem::create_directories(out);
        for (const char* format : {"bin", "png", "bmp"}) {
            const Run r = Tool(std::string("export ") + movie + " --all --format " + format + " --out " + out);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, "3 files written\n");
        }
        const int64_t full = (int64_t{1} << f.depth) - 1;  // the first-start window: the whole range
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            EXPECT_EQ(ReadBytes(out + "/" + FileName(f, i, "bin")), qmvwriter::RawPayload(samples_[i], f.depth));

            pngdecode::DecodedPng png;
            ASSERT_TRUE(pngdecode::DecodePng(ReadBytes(out + "/" + FileName(f, i, "png")), png));
            EXPECT_EQ(png.bitDepth, f.depth <= 8 ? 8 : 16);
            EXPECT_EQ(png.sbitGrey, f.depth);
            ASSERT_EQ(png.rows.size(), f.height);
            for (uint32_t y = 0; y < f.height; ++y)
                for (uint32_t x = 0; x < f.width; ++x)
                    ASSERT_EQ(png.rows[y][x], samples_[i][size_t{y} * f.width + x]) << x << "," << y;

            // Depth 1: the window is widened to 7 raw units (0..7).
            const int64_t hi = std::max<int64_t>(full, 7);
            ExpectSameBmp(ReadBytes(out + "/" + FileName(f, i, "bmp")), ExpectedBmp(f, i, 0, hi, PaletteBytes(100)), f);
        }
    }
}

TEST_F(QmvtoolExport, WindowAndColourMap) {
    const Fixture& f = kFixtures[1];  // raw 12-bit
    const std::string movie = Movie(f);
    struct Case {
        const char* args;
        int64_t lo, hi;
        int palette;
    } cases[] = {
        {"--min 100 --max 3000", 100, 3000, 100},
        {"--min 100 --max 107 --colmap energy", 100, 107, 101},
        {"--max 2000 --colmap duv", 0, 2000, 102},
        {"--colmap grey", 0, 4095, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Run r = Tool("export " + movie + " --frame 2 --format bmp --out " + dir_.string() + " " + c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        ExpectSameBmp(ReadBytes(Path(FileName(f, 2, "bmp"))), ExpectedBmp(f, 2, c.lo, c.hi, PaletteBytes(c.palette)),
                      f);
    }
}

TEST_F(QmvtoolExport, DefaultsAndRefusals) {
    const Fixture& f = kFixtures[0];
    const std::string movie = Movie(f);
    // One frame by default, into the current folder.
    const Run one = Tool("export " + movie + " --format bin --frame 1 --out " + dir_.string());
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(ReadBytes(Path(FileName(f, 1, "bin"))), qmvwriter::RawPayload(samples_[1], f.depth));

    struct Case {
        std::string args;
        int status;
        const char* err;
    } cases[] = {
        {"export " + movie, 2, "--format is required"},
        {"export " + movie + " --format gif", 2, "--format takes bmp, png or bin"},
        {"export " + movie + " --format bmp --frame 1 --all", 2, "exclude each other"},
        {"export " + movie + " --format bmp --frame -1", 2, "--frame takes a frame number"},
        {"export " + movie + " --format bmp --frame 3", 1, "there is no frame 3"},
        {"export " + movie + " --format bmp --min 50 --max 50", 2, "must be above"},
        {"export " + movie + " --format bmp --colmap rainbow", 2, "--colmap takes"},
        {"export " + movie + " --format bmp --bogus", 2, "unknown option '--bogus'"},
        {"export " + Path("none.qmv") + " --format bmp", 1, "Can't open file ("},
        {"export " + movie + " --format bmp --out " + Path("missing/folder"), 1, "can't write frame 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Run r = Tool(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    EXPECT_EQ(Tool("export --help").status, 0);
}

TEST_F(QmvtoolExport, UnreadableFrameIsReportedAndTheRestWritten) {
    const Fixture& f = kFixtures[1];
    Bytes bytes;
    {
        const std::string path = Movie(f);
        bytes = ReadBytes(path);
    }
    // Frame 1's payload is cut to half a frame by shortening its record; the
    // record of frame 2 follows it directly.
    const uint64_t at = qmvwriter::RecordOffset(bytes, 1);
    const uint32_t half = 12 + 24;
    Bytes damaged(bytes.begin(), bytes.begin() + static_cast<long>(at));
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&half);
    damaged.insert(damaged.end(), p, p + 4);
    damaged.insert(damaged.end(), bytes.begin() + static_cast<long>(at) + 4,
                   bytes.begin() + static_cast<long>(at) + 12 + 24);
    damaged.insert(damaged.end(), bytes.begin() + static_cast<long>(qmvwriter::RecordOffset(bytes, 2)), bytes.end());
    const std::string movie = Write("damaged.qmv", damaged);
    const Run r = Tool("export " + movie + " --all --format bin --out " + dir_.string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("can't read frame 1"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "2 files written\n");
    EXPECT_EQ(ReadBytes(Path(FileName(f, 2, "bin"))), qmvwriter::RawPayload(samples_[2], f.depth));
    EXPECT_FALSE(std::filesystem::exists(Path(FileName(f, 1, "bin"))));
}

}  // namespace

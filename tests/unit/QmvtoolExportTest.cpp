// qmvtool export, run as a user would, against files computed here from
// the samples that went into each movie.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <sstream>

#include "PngDecode.h"
#include "TestSupport.h"
#include "ToolRun.h"
#include "imaging/BitmapInfo.h"
#include "imaging/ColourMaps.h"
#include "imaging/Demosaic.h"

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
    using Run = testsupport::ToolRun;

    Run Tool(const std::string& args) { return testsupport::RunQmvtool(args, dir_.string()); }
    static std::string Slurp(const std::string& path) { return testsupport::Slurp(path); }
    static Bytes ReadBytes(const std::string& path) {
        const std::string s = Slurp(path);
        return Bytes(s.begin(), s.end());
    }

    // Writes the fixture's movie of `count` frames; keeps the samples.
    std::string Movie(const Fixture& f, int count = 3) {
        samples_.clear();
        std::mt19937 random(f.width * 31 + f.depth);
        std::vector<qmvwriter::Frame> frames;
        for (int i = 0; i < count; ++i) {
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
        {"export " + movie + " --format bmp --all --jobs 0", 2, "--jobs takes a number from 1 to 256"},
        {"export " + movie + " --format bmp --all --jobs -2", 2, "--jobs takes a number from 1 to 256"},
        {"export " + movie + " --format bmp --all --jobs 257", 2, "--jobs takes a number from 1 to 256"},
        {"export " + movie + " --format bmp --all --jobs two", 2, "--jobs takes a number from 1 to 256"},
        {"export " + movie + " --format bmp --all --jobs 3x", 2, "--jobs takes a number from 1 to 256"},
        {"export " + movie + " --format bmp --all --jobs", 2, "--jobs takes a number from 1 to 256"},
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

const Fixture& Named(const std::string& name) {
    for (const Fixture& f : kFixtures)
        if (name == f.name) return f;
    throw std::invalid_argument(name);
}

// Every file of a folder, by name, with its bytes; a folder as a marker.
std::map<std::string, Bytes> FolderContents(const std::string& dir) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory()) {
            files[name + "/"] = {};
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        files[name] = Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

std::string Names(const std::map<std::string, Bytes>& files) {
    std::string names;
    for (const auto& [name, bytes] : files) names += name + " ";
    return names;
}

enum class Damage { CutPayload, BrokenCodeStream };

// Frame `index` of a movie built by BuildMovie made unreadable: its record
// cut to 24 bytes of payload, or the start of its code stream overwritten.
Bytes Damaged(const Bytes& movie, uint32_t index, Damage damage) {
    const uint64_t at = qmvwriter::RecordOffset(movie, index);
    Bytes bytes = movie;
    if (damage == Damage::BrokenCodeStream) {
        bytes[at + 12] = 0;  // the start-of-code-stream marker 0xFF4F
        bytes[at + 13] = 0;
        return bytes;
    }
    const uint32_t cut = 12 + 24;
    const uint64_t next = qmvwriter::RecordOffset(movie, index + 1);
    bytes.erase(bytes.begin() + static_cast<long>(at + cut), bytes.begin() + static_cast<long>(next));
    std::memcpy(bytes.data() + at, &cut, sizeof cut);
    return bytes;
}

TEST_F(QmvtoolExport, WorkersWriteTheSameFilesAsOneFrameAfterTheOther) {
    // Eleven frames: more than the slots of four workers. Widths 5, 6 and 9
    // pad the rows of the display images.
    constexpr int kFrames = 11;
    for (const char* name : {"raw8", "raw12", "jp2", "jpc", "fourcolumn", "bayer"}) {
        SCOPED_TRACE(name);
        const Fixture& f = Named(name);
        const std::string movie = Movie(f, kFrames);
        for (const char* format : {"bin", "png", "bmp"}) {
            SCOPED_TRACE(format);
            std::map<int, std::map<std::string, Bytes>> written;
            for (int jobs : {1, 4}) {
                const std::string out = Path(std::string(name) + "_" + format + "_" + std::to_string(jobs));
                std::filesystem::create_directories(out);
                const Run r = Tool("export " + movie + " --all --format " + format + " --out " + out + " --jobs " +
                                   std::to_string(jobs));
                ASSERT_EQ(r.status, 0) << r.err;
                EXPECT_EQ(r.out, "11 files written\n");
                EXPECT_EQ(r.err, "");  // no count of frames when stderr is not a terminal
                written[jobs] = FolderContents(out);
            }
            ASSERT_EQ(written[1].size(), size_t{kFrames}) << Names(written[1]);
            EXPECT_EQ(Names(written[4]), Names(written[1]));
            for (const auto& [file, bytes] : written[1]) EXPECT_TRUE(written[4][file] == bytes) << file;
            if (std::string(format) == "bin") {
                for (int i = 0; i < kFrames; ++i)
                    EXPECT_EQ(written[4][FileName(f, i, "bin")], qmvwriter::RawPayload(samples_[i], f.depth)) << i;
            }
        }
    }
}

TEST_F(QmvtoolExport, UnreadableFrameIsReportedAndTheRestWritten) {
    constexpr int kFrames = 9;
    struct Case {
        const char* fixture;
        Damage damage;
    } cases[] = {
        {"raw12", Damage::CutPayload},
        {"jpc", Damage::CutPayload},
        {"jpc", Damage::BrokenCodeStream},
    };
    for (const Case& c : cases) {
        const Fixture& f = Named(c.fixture);
        const std::string movie = Write("damaged.qmv", Damaged(ReadBytes(Movie(f, kFrames)), 4, c.damage));
        for (const char* format : {"bin", "bmp"}) {
            std::map<std::string, Bytes> first;
            for (int jobs : {1, 4}) {
                SCOPED_TRACE(std::string(c.fixture) + (c.damage == Damage::CutPayload ? " cut " : " broken ") + format +
                             " jobs " + std::to_string(jobs));
                const std::string out = Path("out");
                std::filesystem::remove_all(out);
                std::filesystem::create_directories(out);
                const Run r = Tool("export " + movie + " --all --format " + format + " --out " + out + " --jobs " +
                                   std::to_string(jobs));
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.err, "qmvtool: can't read frame 4 of '" + movie + "'\n");
                EXPECT_EQ(r.out, "8 files written\n");
                const auto files = FolderContents(out);
                EXPECT_EQ(files.size(), size_t{kFrames - 1}) << Names(files);
                EXPECT_EQ(files.count(FileName(f, 4, format)), 0u);
                for (int i : {3, 5}) EXPECT_EQ(files.count(FileName(f, i, format)), 1u) << i;
                if (std::string(format) == "bin") {
                    EXPECT_EQ(ReadBytes(out + "/" + FileName(f, 5, "bin")),
                              qmvwriter::RawPayload(samples_[5], f.depth));
                }
                if (jobs == 1)
                    first = files;
                else
                    EXPECT_TRUE(files == first);
            }
        }
    }
}

TEST_F(QmvtoolExport, FileThatCannotBeWrittenStopsTheExportThere) {
    constexpr int kFrames = 9;
    const Fixture& f = Named("raw12");
    const std::string movie = Movie(f, kFrames);
    for (int jobs : {1, 4}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        const std::string out = Path("out");
        std::filesystem::remove_all(out);
        // A folder of frame 3's file name: the file cannot be created.
        std::filesystem::create_directories(out + "/" + FileName(f, 3, "bin"));
        const Run r = Tool("export " + movie + " --all --format bin --out " + out + " --jobs " + std::to_string(jobs));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "qmvtool: can't write frame 3 into '" + out + "'\n");
        EXPECT_EQ(r.out, "");
        const auto files = FolderContents(out);
        EXPECT_EQ(Names(files), FileName(f, 0, "bin") + " " + FileName(f, 1, "bin") + " " + FileName(f, 2, "bin") +
                                    " " + FileName(f, 3, "bin") + "/ ");
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(files.at(FileName(f, i, "bin")), qmvwriter::RawPayload(samples_[i], f.depth)) << i;
    }
}

using testsupport::StderrOnTerminal;

TEST_F(QmvtoolExport, FramesDoneAreCountedOnATerminal) {
    const Fixture& f = Named("raw12");
    const std::string movie = Movie(f);
    const std::string damaged = Write("damaged.qmv", Damaged(ReadBytes(movie), 1, Damage::CutPayload));
    struct Case {
        std::string args;
        int status;
        std::string text;
    } cases[] = {
        {"export " + movie + " --all --format bin --jobs 1", 0, "\r1 of 3 frames\r2 of 3 frames\r3 of 3 frames\n"},
        {"export " + movie + " --all --format png --jobs 4", 0, "\r1 of 3 frames\r2 of 3 frames\r3 of 3 frames\n"},
        // A message starts a line of its own; the count goes on below it.
        {"export " + damaged + " --all --format bin --jobs 4", 1,
         "\r1 of 3 frames\nqmvtool: can't read frame 1 of '" + damaged + "'\n\r2 of 3 frames\r3 of 3 frames\n"},
        {"export " + movie + " --frame 1 --format bin --jobs 4", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        int status;
        EXPECT_EQ(StderrOnTerminal(c.args + " --out " + dir_.string(), Path("out.txt"), status), c.text);
        EXPECT_EQ(status, c.status);
    }
}

}  // namespace

// qmvtool export, run as a user would, against files computed here from
// the samples that went into each movie.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <sys/resource.h>
#include <termios.h>
#include <tiffio.h>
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
#include "output/TiffStack.h"

namespace {

using qmvwriter::Bytes;

// Describes a movie to be made: its name also names the files written for it, and the rest goes
// into the header and the sample generator. An empty codec means raw samples, "JP2" whole JP2
// files and "JPC" bare code streams.
struct Fixture {
    const char* name;
    const char* codec;
    // Depth is the number of significant bits in a sample. Colour 0 is monochrome, 1 a four-column
    // mosaic and 2 a Bayer mosaic; the last two are demosaicked for display.
    uint16_t width, height, depth, colour;
    // Part of the exported file names, where a negative shot is written with a leading z.
    int32_t shot;
};

// Every kind of movie the viewer reads.
const Fixture kFixtures[] = {
    {"raw8", "", 5, 3, 8, 0, 77},       {"raw12", "", 6, 4, 12, 0, 77},   {"raw16", "", 7, 2, 16, 0, -5},
    {"jp2", "JP2", 9, 5, 12, 0, 4012},  {"jpc", "JPC", 6, 6, 16, 0, 0},   {"raw1", "", 4, 4, 1, 0, 3},
    {"fourcolumn", "", 8, 4, 8, 1, 12}, {"bayer", "JP2", 6, 4, 8, 2, 12},
};

// Movie both writes a movie and keeps its samples in samples_, and the tests compute the expected
// files from those. samples_ always belongs to the latest call of Movie, so a comparison has to
// come before the next call.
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
        // The seed depends only on width and depth, so a fixture gets the same samples in each run
        // and a failure can be repeated.
        std::mt19937 random(f.width * 31 + f.depth);
        std::vector<qmvwriter::Frame> frames;
        for (int i = 0; i < count; ++i) {
            std::vector<uint16_t> s(size_t{f.width} * f.height);
            // The mask keeps the samples within the depth: 12 bits give 0 to 4095, 1 bit gives 0
            // or 1. The shift is done in 32 bits, so a depth of 16 works too.
            for (uint16_t& v : s) v = static_cast<uint16_t>(random() & ((1u << f.depth) - 1));
            samples_.push_back(s);
            // Frames are 10 ms apart from time 0, which the tests of times and intervals rely on.
            // The third letter of the codec tells "JP2" from "JPC", and it is looked at only after
            // the first letter has shown that the codec isn't empty.
            frames.push_back({i * 0.01, f.codec[0] ? qmvwriter::EncodeJpeg2000(s, f.width, f.height, f.depth,
                                                                               {.jp2File = f.codec[2] == '2'})
                                                   : qmvwriter::RawPayload(s, f.depth)});
        }
        QmvHeader h = qmvwriter::MakeHeader(f.width, f.height, f.depth, f.codec);
        h.Shot = f.shot;
        h.Colour = f.colour;
        // The file is named after the fixture, so a second movie of the same fixture replaces the
        // first on disk as well as in samples_.
        return Write(std::string(f.name) + ".qmv", qmvwriter::BuildMovie(h, frames));
    }

    static std::string FileName(const Fixture& f, int frame, const char* ext) {
        // Shot 77, frame 2 gives "77_0002.bin", and shot -5 gives "z5_0002.bin". The four digits
        // make the order of names the order of frames.
        char name[64];
        std::snprintf(name, sizeof name, "%s%d_%04d.%s", f.shot < 0 ? "z" : "", f.shot < 0 ? -f.shot : f.shot, frame,
                      ext);
        return name;
    }

    // The display value of a sample, with the halves-up rounding of the
    // viewer, computed the plain way.
    static uint8_t Display(uint32_t v, int64_t lo, int64_t hi) {
        // The two early returns keep the formula to values above lo, so the subtraction can't go
        // below zero. The window must not be empty, as its width is the divisor.
        if (v > hi) return 255;
        if (v <= lo) return 0;
        // Adding the window's width before dividing by twice the width rounds to nearest. With the
        // window 100 to 107, the value 104 gives (4 * 510 + 7) / 14 = 146 (exactly 145.7), and 107
        // itself gives 255.
        return static_cast<uint8_t>(((v - lo) * 255 * 2 + (hi - lo)) / (2 * (hi - lo)));
    }

    // The BMP the viewer shows for frame `i` with the window (lo, hi) and
    // the palette `colours` (1024 bytes).
    Bytes ExpectedBmp(const Fixture& f, int i, int64_t lo, int64_t hi, const uint8_t* colours) const {
        const uint32_t stride = MappedStrideFor(f.width);
        // Filled with zeros so that the padding at the end of each row has a fixed value; the loop
        // below writes only the pixels.
        Bytes mapped(size_t{stride} * f.height, 0);
        // A BMP stores its bottom row first, so sample row 0 goes into the last row of the image.
        for (uint32_t y = 0; y < f.height; ++y)
            for (uint32_t x = 0; x < f.width; ++x)
                mapped[size_t{f.height - 1 - y} * stride + x] = Display(samples_[i][size_t{y} * f.width + x], lo, hi);
        const bool colour = f.colour == 1 || f.colour == 2;
        Bytes pixels = mapped;
        const uint32_t rowBytes = colour ? RgbStrideFor(f.width) : stride;
        if (colour) {
            // Demosaicking comes after the window: it works on the mapped 8-bit values in
            // bottom-up order, not on the raw samples. Swapping the two steps could give other
            // colours through rounding and clipping.
            pixels.assign(size_t{rowBytes} * f.height, 0);
            (f.colour == 1 ? DemosaicFourColumn : DemosaicBayer)(mapped.data(), stride, pixels.data(), rowBytes,
                                                                 f.width, f.height);
        }
        // The file header of 14 bytes and the info header of 40 make 54. An 8-bit image adds a
        // palette of 256 entries of 4 bytes, so its pixels start at 54 + 1024 = 1078.
        const uint32_t offset = colour ? 54 : 1078;
        Bytes file;
        // Writes the lowest byte first, as BMP wants it on any machine: 1078 in four bytes becomes
        // 36 04 00 00 in hexadecimal.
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
        // A positive height tells the reader that the rows run from the bottom up, which matches
        // the flip above.
        put(f.height, 4);
        put(1, 2);
        put(colour ? 24 : 8, 2);
        put(0, 4);
        put(rowBytes * f.height, 4);
        for (int zeros = 0; zeros < 4; ++zeros) put(0, 4);  // resolutions and colour counts
        // The palette sits between the headers and the pixels, and only for 8-bit images; 24-bit
        // pixels carry their own colours.
        if (!colour) file.insert(file.end(), colours, colours + 1024);
        // The padding bytes of the rows are the viewer's; compare them as written.
        file.insert(file.end(), pixels.begin(), pixels.end());
        return file;
    }

    // One entry per frame, each holding the samples with the top row first: the pixel (x, y) is at
    // y * width + x.
    std::vector<std::vector<uint16_t>> samples_;
};

// Compares a written BMP with the expected one, ignoring row padding.
void ExpectSameBmp(const Bytes& got, const Bytes& want, const Fixture& f) {
    // The sizes have to agree before the comparisons below, because std::equal reads as many bytes
    // from the written file as the expected range has.
    ASSERT_EQ(got.size(), want.size());
    const bool colour = f.colour == 1 || f.colour == 2;
    const uint32_t offset = colour ? 54 : 1078;
    const uint32_t rowBytes = colour ? RgbStrideFor(f.width) : MappedStrideFor(f.width);
    // The bytes of a row that carry pixels. A Bayer frame 6 pixels wide uses 18 bytes of a row
    // that BMP pads to 20, and the last 2 aren't compared.
    const uint32_t used = colour ? 3u * f.width : f.width;
    EXPECT_TRUE(std::equal(want.begin(), want.begin() + offset, got.begin())) << "headers differ";
    for (uint32_t r = 0; r < f.height; ++r) {
        const size_t at = offset + size_t{r} * rowBytes;
        EXPECT_TRUE(std::equal(want.begin() + at, want.begin() + at + used, got.begin() + at)) << "row " << r;
    }
}

// Exports each fixture in three formats and checks each against the samples: bin as the raw
// payload, png through a decoder, bmp against the image built by ExpectedBmp.
TEST_F(QmvtoolExport, EveryKindOfMovieInEveryFormat) {
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        const std::string movie = Movie(f);
        const std::string out = Path(f.name);
        // The folder is made first because export doesn't create it. The three formats can share
        // it, since their file names differ in the extension.
        std::filesystem::create_directories(out);
        for (const char* format : {"bin", "png", "bmp"}) {
            const Run r = Tool(std::string("export ") + movie + " --all --format " + format + " --out " + out);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, "3 files written\n");
        }
        const int64_t full = (int64_t{1} << f.depth) - 1;  // the first-start window: the whole range
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            // The bin file holds the raw samples whatever the movie's codec, so for JPEG-2000
            // fixtures this also checks that decoding loses nothing.
            EXPECT_EQ(ReadBytes(out + "/" + FileName(f, i, "bin")), qmvwriter::RawPayload(samples_[i], f.depth));

            pngdecode::DecodedPng png;
            ASSERT_TRUE(pngdecode::DecodePng(ReadBytes(out + "/" + FileName(f, i, "png")), png));
            // PNG has no 12-bit samples, so those go into 16 bits with the true depth noted as
            // significant bits. The values aren't scaled up, as the comparison with the samples
            // below shows.
            EXPECT_EQ(png.bitDepth, f.depth <= 8 ? 8 : 16);
            EXPECT_EQ(png.sbitGrey, f.depth);
            ASSERT_EQ(png.rows.size(), f.height);
            for (uint32_t y = 0; y < f.height; ++y)
                for (uint32_t x = 0; x < f.width; ++x)
                    ASSERT_EQ(png.rows[y][x], samples_[i][size_t{y} * f.width + x]) << x << "," << y;

            // Depth 1: the window is widened to 7 raw units (0..7).
            const int64_t hi = std::max<int64_t>(full, 7);
            // The wider window shows for the 1-bit fixture: a set pixel becomes (510 + 7) / 14 =
            // 36, not 255. From 8 bits up the full range is above 7 and stays as it is.
            ExpectSameBmp(ReadBytes(out + "/" + FileName(f, i, "bmp")), ExpectedBmp(f, i, 0, hi, PaletteBytes(100)), f);
        }
    }
}

TEST_F(QmvtoolExport, WindowAndColourMap) {
    const Fixture& f = kFixtures[1];  // raw 12-bit
    const std::string movie = Movie(f);
    struct Case {
        const char* args;
        // What the arguments should lead to. A bound that isn't given keeps its place at the end
        // of the range, so --max alone leaves lo at 0, and neither option leaves 0 to 4095 for 12
        // bits.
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
        // The cases write to the same file name one after the other. Stopping at a failed run
        // keeps the file of the case before from being compared instead.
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

    // Status 2 stands for arguments the tool refuses, status 1 for a frame, file or folder that
    // can't be had. err needs to be only a part of the message.
    struct Case {
        std::string args;
        int status;
        const char* err;
    } cases[] = {
        {"export " + movie, 2, "--format is required"},
        {"export " + movie + " --format gif", 2, "--format takes bmp, png, bin or tiff"},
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
    // A misspelt name ends the test with an exception that carries the name, so no test goes on
    // with the wrong fixture. The reference returned points into kFixtures and stays valid
    // throughout.
    throw std::invalid_argument(name);
}

// Every file of a folder, by name, with its bytes; a folder as a marker.
std::map<std::string, Bytes> FolderContents(const std::string& dir) {
    // The map sorts by name, which for exported files is frame order. Names and BinExport rely on
    // that, as a directory listing comes in no particular order.
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory()) {
            // The slash keeps a folder apart from a file of the same name, and it counts as an
            // entry, so an unexpected folder shows up in the comparisons.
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

// Two ways for a frame to fail: with CutPayload the record is too short but its size field is
// right, with BrokenCodeStream the record keeps its length and only its content is unusable.
enum class Damage { CutPayload, BrokenCodeStream };

// Frame `index` of a movie built by BuildMovie made unreadable: its record
// cut to 24 bytes of payload, or the start of its code stream overwritten.
Bytes Damaged(const Bytes& movie, uint32_t index, Damage damage) {
    const uint64_t at = qmvwriter::RecordOffset(movie, index);
    Bytes bytes = movie;
    // Bytes 12 and 13 follow the record's 12-byte head. They are the marker only where the payload
    // is a bare code stream, as in the jpc fixture.
    if (damage == Damage::BrokenCodeStream) {
        bytes[at + 12] = 0;  // the start-of-code-stream marker 0xFF4F
        bytes[at + 13] = 0;
        return bytes;
    }
    const uint32_t cut = 12 + 24;
    // The start of the next record marks the end of this one. Both offsets are taken from the
    // intact movie, before the erase moves what follows.
    const uint64_t next = qmvwriter::RecordOffset(movie, index + 1);
    bytes.erase(bytes.begin() + static_cast<long>(at + cut), bytes.begin() + static_cast<long>(next));
    // The size field has to state the new length, since the records after it have moved forward.
    // With the old size a reader stepping from record to record would land in the wrong place.
    std::memcpy(bytes.data() + at, &cut, sizeof cut);
    return bytes;
}

// Runs the same export with one worker and with four and expects identical folders. The bin files
// are also checked against the samples, as two equal runs alone could both be wrong.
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
                // Each run gets a folder of its own, so a file missing from one can't be covered
                // by a file left from another.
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
            // A name missing from the second run yields empty bytes here and fails. Comparing
            // inside EXPECT_TRUE makes a failure name the file without printing its content.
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
        // The text after the file name in the message. For raw12 a frame is 6 x 4 samples of 2
        // bytes, so 48 bytes are needed where the cut leaves 24.
        const char* reason;  // what the reader found
    } cases[] = {
        {"raw12", Damage::CutPayload, "its record holds 24 bytes, a frame needs 48"},
        {"jpc", Damage::CutPayload, "the JPEG-2000 data is damaged"},
        {"jpc", Damage::BrokenCodeStream, "the JPEG-2000 data is damaged"},
    };
    for (const Case& c : cases) {
        const Fixture& f = Named(c.fixture);
        // Movie writes a good file first, which is read back, damaged at frame 4 and written under
        // another name. samples_ still holds the undamaged samples of the nine frames.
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
                // Compared as a whole, so the message must appear exactly once and with nothing
                // around it, with one worker as with four.
                EXPECT_EQ(r.err, "qmvtool: can't read frame 4 of '" + movie + "': " + c.reason + "\n");
                EXPECT_EQ(r.out, "8 files written\n");
                const auto files = FolderContents(out);
                EXPECT_EQ(files.size(), size_t{kFrames - 1}) << Names(files);
                EXPECT_EQ(files.count(FileName(f, 4, format)), 0u);
                for (int i : {3, 5}) EXPECT_EQ(files.count(FileName(f, i, format)), 1u) << i;
                if (std::string(format) == "bin") {
                    // Frame 5 comes right after the damaged one. Its exact bytes show that the
                    // reader found the next record, which in the cut movie starts earlier than
                    // before.
                    EXPECT_EQ(ReadBytes(out + "/" + FileName(f, 5, "bin")),
                              qmvwriter::RawPayload(samples_[5], f.depth));
                }
                // The run with one worker comes first in the list and sets the standard; the run
                // with four must leave the same files with the same bytes.
                if (jobs == 1)
                    first = files;
                else
                    EXPECT_TRUE(files == first);
            }
        }
    }
}

// Unlike an unreadable frame, a file that can't be written ends the export. The frames before it
// stay complete, and those after it must leave no file, even if workers already had them in hand.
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
        // No count of files is printed after a failed write, although three were written.
        EXPECT_EQ(r.out, "");
        const auto files = FolderContents(out);
        // Frame 3 shows up with a slash, as the folder put in its way. Frames 4 to 8 are absent
        // with one worker and with four.
        EXPECT_EQ(Names(files), FileName(f, 0, "bin") + " " + FileName(f, 1, "bin") + " " + FileName(f, 2, "bin") +
                                    " " + FileName(f, 3, "bin") + "/ ");
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(files.at(FileName(f, i, "bin")), qmvwriter::RawPayload(samples_[i], f.depth)) << i;
    }
}

// A file the disk takes only part of (as a full disk would) is removed: no
// file is left that looks like a whole frame.
TEST_F(QmvtoolExport, FileCutShortByTheDiskIsRemoved) {
    // 256 x 64 samples of 2 bytes are 32768 bytes. The size matters: a frame has to be larger than
    // the limit set below for its write to break off in the middle.
    const Fixture f{"wide", "", 256, 64, 12, 0, 5};  // frames of 32 KB
    const std::string movie = Movie(f, 4);
    for (int jobs : {1, 4}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        const std::string out = Path("out");
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        // Files may grow to 16 KB, half a frame.
        const std::string command = "trap '' XFSZ; ulimit -f 16; " + std::string(QMVTOOL_PATH) + " export " + movie +
                                    " --all --format bin --out " + out + " --jobs " + std::to_string(jobs);
        // Run through bash, which counts the limit in blocks of 1024 bytes. Ignoring XFSZ is
        // inherited by the tool, so a write past the limit returns an error where the signal would
        // otherwise end the process.
        const int raw =
            std::system(("bash -c \"" + command + "\" >" + Path("out.txt") + " 2>" + Path("err.txt")).c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
        EXPECT_EQ(Slurp(Path("err.txt")), "qmvtool: can't write frame 0 into '" + out + "'\n");
        // Frame 0 already fails, so the folder must be empty: neither the half-written file nor a
        // later frame may remain.
        EXPECT_EQ(Names(FolderContents(out)), "");
    }
}

// A step is kept by both ways of exporting: one frame after the other (as
// on a machine of one core) and on workers.
TEST_F(QmvtoolExport, RangeWithAStepOnOneWorkerOrMany) {
    const Fixture& f = Named("raw12");
    const std::string movie = Movie(f, 9);
    for (int jobs : {1, 4}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        const std::string out = Path("out" + std::to_string(jobs));
        std::filesystem::create_directories(out);
        const Run r =
            Tool("export " + movie + " --frames 1:8:3 --format bin --out " + out + " --jobs " + std::to_string(jobs));
        ASSERT_EQ(r.status, 0) << r.err;
        // 1:8:3 selects 1, 4 and 7. The next would be 10, so the end of the range, 8, isn't
        // exported itself.
        EXPECT_EQ(r.out, "3 files written\n");
        const auto files = FolderContents(out);
        EXPECT_EQ(Names(files),
                  FileName(f, 1, "bin") + " " + FileName(f, 4, "bin") + " " + FileName(f, 7, "bin") + " ");
        for (int i : {1, 4, 7}) EXPECT_EQ(files.at(FileName(f, i, "bin")), qmvwriter::RawPayload(samples_[i], f.depth));
    }
}

using testsupport::StderrOnTerminal;

// Runs the tool with a terminal as standard error and compares the text exactly. Each count starts
// with a carriage return and so overwrites the one before, and a newline follows only the last
// count or comes before a message.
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
         "\r1 of 3 frames\nqmvtool: can't read frame 1 of '" + damaged +
             "': its record holds 24 bytes, a frame needs 48\n\r2 of 3 frames\r3 of 3 frames\n"},
        {"export " + movie + " --frame 1 --format bin --jobs 4", 0, ""},
        // A stack counts its pages the same way.
        {"export " + movie + " --format tiff --jobs 4 --out " + Path("stack.tif"), 0,
         "\r1 of 3 frames\r2 of 3 frames\r3 of 3 frames\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        int status;
        // Cases that name their own output keep it; the others get the test's folder. The stack
        // case needs a file name there, not a folder.
        const bool hasOut = c.args.find("--out") != std::string::npos;
        EXPECT_EQ(StderrOnTerminal(hasOut ? c.args : c.args + " --out " + dir_.string(), Path("out.txt"), status),
                  c.text);
        EXPECT_EQ(status, c.status);
    }
}

// ---- TIFF stacks

// What tests/unit/tools/read_tiff_stack.py found in a stack (tifffile, an
// independent reader): its KEY=VALUE lines, and the samples of all pages.
struct TifffileView {
    // Keys such as "pages", "page.0" and "desc.0" for single pages, and "ij." in front of ImageJ's
    // own values.
    std::map<std::string, std::string> values;
    Bytes samples;
    std::string Page(int k) const { return Value("page." + std::to_string(k)); }
    // A description with its lines as they are.
    std::string Description(int k) const {
        // The script puts a description on one line, with | for a newline and a backslash before a
        // character meant literally. So a\|b|c comes back as "a|b", a newline and "c". Testing the
        // backslash first is what keeps an escaped | from becoming a newline.
        std::string text = Value("desc." + std::to_string(k)), out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 1 < text.size())
                out += text[++i];
            else
                out += text[i] == '|' ? '\n' : text[i];
        }
        return out;
    }
    std::string Value(const std::string& key) const {
        auto it = values.find(key);
        // A missing key gives a text that names it, so a comparison fails with a readable message.
        return it == values.end() ? "(missing " + key + ")" : it->second;
    }
};

// A full path, so the interpreter that Debian's python3-tifffile belongs to is used, whichever
// python3 comes first in PATH.
constexpr const char* kPython = "/usr/bin/python3";

bool HaveTifffile() {
    return std::system((std::string(kPython) + " -c 'import tifffile' >/dev/null 2>&1").c_str()) == 0;
}

// The value of "key=" in a description, or "(none)".
std::string Key(const std::string& description, const std::string& key) {
    // The key must stand at the start of a line and be followed by "=". Case counts, so "Frame",
    // the number of a page's frame, and "frames", the number of pages, stay apart.
    const std::string head = key + "=";
    for (size_t at = 0; at < description.size();) {
        const size_t end = description.find('\n', at);
        // The last line may lack a newline; it then runs to the end of the text, and the loop
        // stops after it.
        const std::string line = description.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.compare(0, head.size(), head) == 0) return line.substr(head.size());
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return "(none)";
}

// One page as libtiff reads it back.
struct LibtiffPage {
    uint32_t width = 0, height = 0;
    // The zeros are what a test sees for a tag that isn't in the file. For the predictor this
    // shows that none was written, which differs from a stored 1.
    uint16_t bits = 0, samples = 0, compression = 0, predictor = 0, photometric = 0;
    std::string description;
    Bytes pixels;  // the page decoded, little-endian samples
};

// Returns no pages if the file can't be opened or a strip can't be decoded, so the caller's check
// of the page count fails and a partial result is never compared.
std::vector<LibtiffPage> ReadWithLibtiff(const std::string& path, bool& bigTiff) {
    std::vector<LibtiffPage> pages;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return pages;
    bigTiff = TIFFIsBigTIFF(tif) != 0;
    // TIFFOpen has already read the first directory, hence the test at the end: TIFFReadDirectory
    // moves on to the next page and returns 0 after the last.
    do {
        LibtiffPage p;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &p.width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &p.height);
        // The Defaulted calls fill in the value the TIFF standard gives to an absent tag. The
        // predictor below is read without that, to tell an absent tag from a default.
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &p.bits);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &p.samples);
        TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &p.compression);
        TIFFGetField(tif, TIFFTAG_PREDICTOR, &p.predictor);  // 0: none written
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &p.photometric);
        char* text = nullptr;
        // The text belongs to libtiff and lasts only as long as the directory is loaded, so it is
        // copied at once.
        if (TIFFGetField(tif, TIFFTAG_IMAGEDESCRIPTION, &text) && text) p.description = text;
        // Room for full strips throughout; the last one may hold fewer rows. The resize after the
        // loop cuts the buffer to the bytes really decoded.
        p.pixels.resize(static_cast<size_t>(TIFFStripSize(tif)) * TIFFNumberOfStrips(tif));
        size_t at = 0;
        for (uint32_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
            const tmsize_t got = TIFFReadEncodedStrip(tif, s, p.pixels.data() + at, -1);
            if (got < 0) {
                pages.clear();
                TIFFClose(tif);
                return pages;
            }
            at += static_cast<size_t>(got);
        }
        p.pixels.resize(at);
        pages.push_back(std::move(p));
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    return pages;
}

class TiffStackExport : public QmvtoolExport {
protected:
    // A skip in SetUp keeps the test body from running, so without tifffile these tests count as
    // skipped and not as failed.
    void SetUp() override {
        QmvtoolExport::SetUp();
        if (!HaveTifffile()) GTEST_SKIP() << "Debian's python3-tifffile is not installed (tools/setup.sh installs it)";
    }

    TifffileView Tifffile(const std::string& stack) {
        TifffileView view;
        const std::string samples = Path("tifffile_samples.bin");
        // Tifffile is called several times within a test. Removing the old samples keeps a failed
        // script from passing off the last call's file as its result.
        std::filesystem::remove(samples);
        const std::string command = std::string(kPython) + " " + QMV_SOURCE_DIR +
                                    "/tests/unit/tools/read_tiff_stack.py " + stack + " " + samples + " >" +
                                    Path("tifffile.txt") + " 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << Slurp(Path("tifffile.txt"));
        std::istringstream lines(Slurp(Path("tifffile.txt")));
        for (std::string line; std::getline(lines, line);) {
            // Split at the first "=" only, because the descriptions contain "Key=value" lines of
            // their own.
            const size_t eq = line.find('=');
            if (eq != std::string::npos) view.values[line.substr(0, eq)] = line.substr(eq + 1);
        }
        view.samples = ReadBytes(samples);
        return view;
    }

    // The bin export of the same frames, one file after the other.
    Bytes BinExport(const std::string& movie, const std::string& range) {
        const std::string out = Path("bin");
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        const Run r = Tool("export " + movie + " --format bin " + range + " --out " + out);
        EXPECT_EQ(r.status, 0) << r.err;
        Bytes all;
        // FolderContents sorts by name, so the files are joined in frame order, the order of the
        // pages in a stack. This holds while the frame numbers keep their four digits.
        for (const auto& [name, bytes] : FolderContents(out)) all.insert(all.end(), bytes.begin(), bytes.end());
        return all;
    }
};

TEST_F(TiffStackExport, EveryKindOfMovieReadsBackAsItsFramesWithTheirTimes) {
    for (const char* name : {"raw8", "raw12", "raw16", "jp2", "raw1", "fourcolumn"}) {
        SCOPED_TRACE(name);
        const Fixture& f = Named(name);
        const std::string movie = Movie(f, 4);
        const std::string stack = Path(std::string(name) + ".tif");
        const Run r = Tool("export " + movie + " --format tiff --all --out " + stack);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "4 pages written to '" + stack + "'\n");

        const TifffileView t = Tifffile(stack);
        const std::string type = f.depth <= 8 ? "uint8" : "uint16";
        EXPECT_EQ(t.Value("pages"), "4");
        EXPECT_EQ(t.Value("bigtiff"), "0");
        EXPECT_EQ(t.Value("imagej"), "1");
        EXPECT_EQ(t.Value("series"), "4x" + std::to_string(f.height) + "x" + std::to_string(f.width));
        EXPECT_EQ(t.Value("samples"), type);
        // The stack must hold the same bytes as the bin export of the same movie, so the two
        // output paths check each other.
        EXPECT_EQ(t.samples, BinExport(movie, "--all"));
        // ImageJ's keys, as tifffile reads them.
        EXPECT_EQ(t.Value("ij.images"), "4");
        EXPECT_EQ(t.Value("ij.frames"), "4");
        // Frames at 0, 0.01, 0.02 and 0.03 s have a mean interval of 0.01. The equality is exact,
        // so the text in the file must read back as the same double.
        EXPECT_EQ(std::stod(t.Value("ij.finterval")), 0.01);
        EXPECT_EQ(t.Value("ij.unit"), "'pixel'");
        // An uncompressed stack is one block of images after the directories,
        // as ImageJ reads it.
        const uint64_t pageBytes = uint64_t{f.width} * f.height * (f.depth <= 8 ? 1 : 2);
        uint64_t offset0 = 0;
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE("page " + std::to_string(k));
            std::istringstream page(t.Page(k));
            std::string shape, dtype;
            int compression, predictor;
            uint64_t offset, bytes;
            // Read in the order the script prints them: shape, type, compression, predictor,
            // offset and byte count.
            page >> shape >> dtype >> compression >> predictor >> offset >> bytes;
            EXPECT_EQ(shape, std::to_string(f.height) + "x" + std::to_string(f.width));
            EXPECT_EQ(dtype, type);
            EXPECT_EQ(compression, 1);
            EXPECT_EQ(bytes, pageBytes);
            if (k == 0) offset0 = offset;
            // The pages must follow each other without a gap: for jp2, page 3 starts 270 bytes
            // after page 0. ImageJ finds the images of such a stack from the first offset alone.
            EXPECT_EQ(offset, offset0 + k * pageBytes);
            const std::string description = t.Description(k);
            EXPECT_EQ(Key(description, "Frame"), std::to_string(k));
            EXPECT_EQ(std::stod(Key(description, "Time")), k * 0.01);  // read back exactly
            // Only the first page's description begins with "ImageJ="; the later ones carry just
            // their frame's own keys.
            EXPECT_EQ(description.rfind("ImageJ=", 0) == 0, k == 0);
        }
        // The header goes with the first page.
        const std::string first = t.Description(0);
        EXPECT_EQ(Key(first, "Shot"), std::to_string(f.shot));
        EXPECT_EQ(Key(first, "Depth"), std::to_string(f.depth));
        EXPECT_EQ(Key(first, "Colour"), std::to_string(f.colour));
        EXPECT_EQ(Key(first, "Codec"), f.codec);
        EXPECT_EQ(Key(t.Description(1), "Shot"), "(none)");
    }
}

TEST_F(TiffStackExport, RangesWithAStepOneFrameAndTheLastFrameOfACutOffMovie) {
    const Fixture& f = Named("raw12");
    const std::string movie = Movie(f, 11);
    // The last record cut short: the loader leaves that frame out.
    Bytes cut = ReadBytes(movie);
    // Five bytes off the end damage only the record of frame 10, so the cut movie has frames 0 to
    // 9.
    cut.resize(cut.size() - 5);
    const std::string cutMovie = Write("cut.qmv", cut);
    struct Case {
        std::string movie, range;
        std::vector<int> frames;
        // The expected finterval, 0 where a single frame is exported: there is no interval then,
        // and the key must be left out.
        double interval;
    } cases[] = {
        {movie, "--frames 2:9:3", {2, 5, 8}, 0.03},
        {movie, "--frames 3:10", {3, 4, 5, 6, 7, 8, 9, 10}, 0.01},
        {movie, "--frame 6", {6}, 0},
        {movie, "--frames 10:10:4", {10}, 0},
        {cutMovie, "--frames 9:9", {9}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.movie + " " + c.range);
        const std::string stack = Path("range.tif");
        const Run r = Tool("export " + c.movie + " --format tiff " + c.range + " --out " + stack);
        ASSERT_EQ(r.status, 0) << r.err;
        const TifffileView t = Tifffile(stack);
        const int n = static_cast<int>(c.frames.size());
        EXPECT_EQ(t.Value("pages"), std::to_string(n));
        Bytes expected;
        for (int frame : c.frames) {
            // Taken from the samples by frame number, not by page number: page 1 of 2:9:3 is frame
            // 5. The same check serves the cut movie, whose frames 0 to 9 are unchanged.
            const Bytes raw = qmvwriter::RawPayload(samples_[frame], f.depth);
            expected.insert(expected.end(), raw.begin(), raw.end());
        }
        EXPECT_EQ(t.samples, expected);
        EXPECT_EQ(t.samples, BinExport(c.movie, c.range));
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(Key(t.Description(k), "Frame"), std::to_string(c.frames[k]));
            EXPECT_EQ(std::stod(Key(t.Description(k), "Time")), c.frames[k] * 0.01);
        }
        EXPECT_EQ(Key(t.Description(0), "frames"), std::to_string(n));
        if (c.interval > 0)
            EXPECT_NEAR(std::stod(Key(t.Description(0), "finterval")), c.interval, 1e-15);
        else
            EXPECT_EQ(Key(t.Description(0), "finterval"), "(none)");
    }
    // A range beyond the cut-off movie's frames is refused.
    const Run beyond = Tool("export " + cutMovie + " --format tiff --frames 9:10 --out " + Path("beyond.tif"));
    EXPECT_EQ(beyond.status, 1);
    EXPECT_NE(beyond.err.find("there is no frame 10"), std::string::npos) << beyond.err;
    // The range is refused as a whole. Frame 9 exists, yet no stack with only that page may be
    // left behind.
    EXPECT_FALSE(std::filesystem::exists(Path("beyond.tif")));
}

// Deflate pages carry no predictor (ImageJ would show the predictor's
// differences as the samples), LZW pages the horizontal predictor (which
// ImageJ reads); libtiff reads both, tifffile here Deflate (LZW needs a
// codec package it lacks).
TEST_F(TiffStackExport, CompressedStacksAreLosslessAndTheSameWithAnyNumberOfWorkers) {
    struct Case {
        const char* name;
        // tag is the compression value expected in the file for the name given to --compression.
        uint16_t tag, predictor;  // predictor 0: no tag
    } cases[] = {{"none", COMPRESSION_NONE, 0},
                 {"deflate", COMPRESSION_ADOBE_DEFLATE, 0},
                 {"lzw", COMPRESSION_LZW, PREDICTOR_HORIZONTAL}};
    for (const char* fixture : {"raw8", "raw12", "jpc"}) {  // 8, 12 and 16 bits
        const Fixture& f = Named(fixture);
        const std::string movie = Movie(f, 7);
        const Bytes raw = BinExport(movie, "--all");
        const uint16_t bits = f.depth <= 8 ? 8 : 16;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(fixture) + " " + c.name);
            Bytes first;
            for (int jobs : {1, 4}) {
                const std::string stack = Path(std::string(c.name) + std::to_string(jobs) + ".tif");
                const Run r = Tool("export " + movie + " --format tiff --compression " + c.name + " --jobs " +
                                   std::to_string(jobs) + " --out " + stack);
                ASSERT_EQ(r.status, 0) << r.err;
                // Starts as true, so the check below passes only if ReadWithLibtiff really set it.
                bool bigTiff = true;
                const std::vector<LibtiffPage> pages = ReadWithLibtiff(stack, bigTiff);
                ASSERT_EQ(pages.size(), 7u);
                EXPECT_FALSE(bigTiff);
                Bytes all;
                for (const LibtiffPage& p : pages) {
                    EXPECT_EQ(p.compression, c.tag);
                    EXPECT_EQ(p.predictor, c.predictor);
                    EXPECT_EQ(p.bits, bits);
                    EXPECT_EQ(p.samples, 1);
                    all.insert(all.end(), p.pixels.begin(), p.pixels.end());
                }
                // libtiff has undone both compression and predictor by now, so the pages joined
                // together must equal the raw bin export.
                EXPECT_EQ(all, raw);
                // ImageJ reads a compressed stack page by page: no "images=".
                EXPECT_EQ(Key(pages[0].description, "images"), c.tag == COMPRESSION_NONE ? "7" : "(none)");
                EXPECT_EQ(Key(pages[0].description, "frames"), "7");
                if (jobs == 1)
                    first = ReadBytes(stack);
                else
                    EXPECT_TRUE(ReadBytes(stack) == first) << "the file differs with 4 workers";
            }
            if (c.tag == COMPRESSION_LZW) continue;
            // Reading the file of the four-worker run is enough, as it was just compared with the
            // other one.
            const TifffileView t = Tifffile(Path(std::string(c.name) + "4.tif"));
            EXPECT_EQ(t.samples, raw);
            EXPECT_EQ(t.Value("ij.frames"), "7");
            for (int k = 0; k < 7; ++k) {
                std::istringstream page(t.Page(k));
                std::string shape, dtype;
                int compression = 0, predictor = 0;
                page >> shape >> dtype >> compression >> predictor;
                EXPECT_EQ(compression, c.tag) << k;
                EXPECT_EQ(predictor, 1) << k;  // tifffile's "none"
            }
        }
    }
}

// Both exports use the same window and colour map, so the BMP files serve as the expected picture.
// Only the layout differs: BMP is bottom-up, padded and blue first, the TIFF page top-down,
// unpadded and red first.
TEST_F(TiffStackExport, DisplayImagePagesAreTheBmpExportsInRgb) {
    for (const char* name : {"raw12", "fourcolumn", "bayer"}) {
        SCOPED_TRACE(name);
        const Fixture& f = Named(name);
        const std::string movie = Movie(f, 3);
        const std::string options = " --min 300 --max 3500 --colmap energy";
        const std::string stack = Path("display.tif");
        // No range is given, and the three pages expected below show that a stack takes the whole
        // movie by default.
        const Run r = Tool("export " + movie + " --format tiff --display --compression lzw --out " + stack + options);
        ASSERT_EQ(r.status, 0) << r.err;
        bool bigTiff = true;
        const std::vector<LibtiffPage> pages = ReadWithLibtiff(stack, bigTiff);
        ASSERT_EQ(pages.size(), 3u);
        const std::string out = Path("bmp");
        std::filesystem::create_directories(out);
        ASSERT_EQ(Tool("export " + movie + " --format bmp --all --out " + out + options).status, 0);
        const bool colour = f.colour != 0;
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            const LibtiffPage& p = pages[i];
            EXPECT_EQ(p.samples, 3);
            EXPECT_EQ(p.bits, 8);
            EXPECT_EQ(p.photometric, PHOTOMETRIC_RGB);
            const Bytes bmp = ReadBytes(out + "/" + FileName(f, i, "bmp"));
            const uint32_t offset = colour ? 54 : 1078;
            const uint32_t stride = colour ? RgbStrideFor(f.width) : MappedStrideFor(f.width);
            ASSERT_EQ(p.pixels.size(), size_t{3} * f.width * f.height);
            for (uint32_t y = 0; y < f.height; ++y)
                for (uint32_t x = 0; x < f.width; ++x) {
                    const size_t row = offset + size_t{f.height - 1 - y} * stride;
                    // Without mosaic colours a BMP pixel is an index into the palette, which
                    // starts at byte 54 with 4 bytes per entry: index 10 has its blue, green and
                    // red at bytes 94, 95 and 96.
                    const uint8_t* bgr = colour ? &bmp[row + 3 * x] : &bmp[54 + 4 * bmp[row + x]];
                    const uint8_t* rgb = &p.pixels[(size_t{y} * f.width + x) * 3];
                    ASSERT_EQ(rgb[0], bgr[2]) << x << "," << y;
                    ASSERT_EQ(rgb[1], bgr[1]) << x << "," << y;
                    ASSERT_EQ(rgb[2], bgr[0]) << x << "," << y;
                }
        }
    }
}

TEST_F(TiffStackExport, DemosaickedRawSamples) {
    // 8-bit mosaics with the window 0..255 show their raw values: the
    // demosaicked raw pages equal the display pages.
    for (const char* name : {"fourcolumn", "bayer"}) {
        SCOPED_TRACE(name);
        const std::string movie = Movie(Named(name), 3);
        const std::string options = " --min 0 --max 255 --compression deflate";
        ASSERT_EQ(Tool("export " + movie + " --format tiff --demosaic --out " + Path("raw.tif") + options).status, 0);
        ASSERT_EQ(Tool("export " + movie + " --format tiff --display --out " + Path("shown.tif") + options).status, 0);
        bool bigTiff = false;
        const auto raw = ReadWithLibtiff(Path("raw.tif"), bigTiff), shown = ReadWithLibtiff(Path("shown.tif"), bigTiff);
        ASSERT_EQ(raw.size(), 3u);
        ASSERT_EQ(shown.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(raw[i].samples, 3);
            EXPECT_EQ(raw[i].bits, 8);
            EXPECT_TRUE(raw[i].pixels == shown[i].pixels) << "frame " << i;
        }
    }
    // 12-bit samples: 16-bit RGB, top row first, red first, from the raw
    // samples at full depth.
    const Fixture f{"bayer12", "", 10, 6, 12, 2, 8};
    const std::string movie = Movie(f, 2);
    const std::string stack = Path("bayer12.tif");
    ASSERT_EQ(Tool("export " + movie + " --format tiff --demosaic --out " + stack).status, 0);
    const TifffileView t = Tifffile(stack);
    EXPECT_EQ(t.Value("series"), "2x6x10x3");
    EXPECT_EQ(t.Value("samples"), "uint16");
    Bytes expected;
    for (int i = 0; i < 2; ++i) {
        // 60 is 10 x 6 mosaic samples, and 180 is three colours for each of them. The strides 10
        // and 30 passed below therefore count samples, not bytes.
        std::vector<uint16_t> mosaic(60), colour(180);
        for (uint32_t y = 0; y < 6; ++y)  // bottom row first, as the display image
            for (uint32_t x = 0; x < 10; ++x) mosaic[(5 - y) * 10 + x] = samples_[i][y * 10 + x];
        DemosaicBayer16(mosaic.data(), 10, colour.data(), 30, 10, 6);
        // Undoes the bottom-up order with 5 - y, turns blue-green-red into red-green-blue with the
        // order 2, 1, 0, and writes the low byte first: a value of 0x0ABC becomes BC 0A.
        for (uint32_t y = 0; y < 6; ++y)
            for (uint32_t x = 0; x < 10; ++x)
                for (int c : {2, 1, 0})
                    for (int b : {0, 8})
                        expected.push_back(static_cast<uint8_t>(colour[(5 - y) * 30 + 3 * x + c] >> b));
    }
    // This has to come before the next call of Movie, which replaces samples_.
    EXPECT_EQ(t.samples, expected);
    // A monochrome movie has no colours to demosaic.
    const Run grey = Tool("export " + Movie(Named("raw12")) + " --format tiff --demosaic --out " + Path("grey.tif"));
    EXPECT_EQ(grey.status, 1);
    EXPECT_NE(grey.err.find("--demosaic needs a movie of colour-mosaic frames"), std::string::npos) << grey.err;
    EXPECT_FALSE(std::filesystem::exists(Path("grey.tif")));
}

// Stacks that could pass 4 GB are BigTIFF (TiffStackFileTest checks the
// size estimate); --bigtiff asks for one whatever the size.
TEST_F(TiffStackExport, BigTiffOnRequest) {
    const Fixture& f = Named("raw16");
    const std::string movie = Movie(f, 5);
    struct Case {
        std::string options;
        bool bigTiff;
    } cases[] = {{"", false}, {"--bigtiff", true}, {"--bigtiff --compression deflate", true}};
    // The cases write to the same file name, so each export must also replace the stack before it,
    // in whichever of the two formats that was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string stack = Path("big.tif");
        const Run r = Tool("export " + movie + " --format tiff --out " + stack + " " + c.options);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "5 pages written to '" + stack + "'" + (c.bigTiff ? " (BigTIFF)" : "") + "\n");
        const TifffileView t = Tifffile(stack);
        EXPECT_EQ(t.Value("bigtiff"), c.bigTiff ? "1" : "0");
        EXPECT_EQ(t.Value("pages"), "5");
        EXPECT_EQ(t.Value("ij.frames"), "5");
        EXPECT_EQ(t.samples, BinExport(movie, "--all"));
    }
}

// finterval is the mean interval of the exported frames, (last - first)
// over the intervals between them, not the first interval.
TEST_F(TiffStackExport, FrameIntervalIsTheMeanOfUnevenlySpacedFrames) {
    const Fixture& f = Named("raw8");
    std::vector<double> times;
    std::vector<qmvwriter::Frame> frames;
    for (int i = 0; i < 8; ++i) {
        // The times are -4, -3, 0, 5, 12, 21, 32 and 45 ms. Over the whole movie the mean is 49 /
        // 7 = 7 ms, far from the first interval of 1 ms, so the two can't be confused.
        times.push_back(0.001 * i * i - 0.004);  // intervals growing from 1 ms
        frames.push_back({times.back(), Bytes(size_t{f.width} * f.height, static_cast<uint8_t>(i))});
    }
    const std::string movie =
        Write("uneven.qmv", qmvwriter::BuildMovie(qmvwriter::MakeHeader(f.width, f.height, 8), frames));
    struct Case {
        std::string range;
        int first, last;  // the first and last frame exported
        int count;
    } cases[] = {{"--all", 0, 7, 8}, {"--frames 1:7:3", 1, 7, 3}, {"--frames 2:6", 2, 6, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        const std::string stack = Path("uneven.tif");
        const Run r = Tool("export " + movie + " --format tiff " + c.range + " --out " + stack);
        ASSERT_EQ(r.status, 0) << r.err;
        const TifffileView t = Tifffile(stack);
        EXPECT_EQ(t.Value("pages"), std::to_string(c.count));
        // Divides by the intervals between exported frames, not by the movie's own: 1:7:3 exports
        // three frames from -3 to 45 ms, which gives 48 / 2 = 24 ms. 2:6 gives 32 / 4 = 8 ms.
        const double mean = (times[c.last] - times[c.first]) / (c.count - 1);
        EXPECT_NEAR(std::stod(Key(t.Description(0), "finterval")), mean, 1e-15);
        EXPECT_NEAR(std::stod(t.Value("ij.finterval")), mean, 1e-15);
    }
}

TEST_F(TiffStackExport, NoFileUnlessEveryPageIsWritten) {
    // Pages of 32 KB, far more than their directories.
    const Fixture f{"wide", "", 256, 64, 12, 0, 5};
    // Frames of this fixture are 32768 bytes, so nine pages need 288 KB and can't fit into the 64
    // KB allowed in the second case.
    const Bytes good = ReadBytes(Movie(f, 9));
    const std::string damaged = Write("damaged.qmv", Damaged(good, 4, Damage::CutPayload));
    const std::string movie = Write("good.qmv", good);
    const std::string out = Path("out");
    struct Case {
        // A whole shell command, not just arguments, because one case has to set a limit in the
        // shell before the tool starts.
        std::string command;
        std::string err;
    } cases[] = {
        // A frame that cannot be read: no stack with a gap.
        {std::string(QMVTOOL_PATH) + " export " + damaged + " --format tiff --jobs 3 --out " + out + "/s.tif",
         "qmvtool: can't read frame 4 of '" + damaged + "': its record holds 24 bytes, a frame needs 32768\n"},
        // The file grows past what the system allows part-way (as on a full
        // disk): the pages written so far go too.
        {"trap '' XFSZ; ulimit -f 64; " + std::string(QMVTOOL_PATH) + " export " + movie +
             " --format tiff --jobs 2 --out " + out + "/s.tif",
         "qmvtool: can't write frame"},
        // A folder that does not exist.
        {std::string(QMVTOOL_PATH) + " export " + movie + " --format tiff --out " + out + "/missing/s.tif",
         "qmvtool: can't create '" + out + "/missing/s.tif'\n"},
    };
    // A file of the name already there stays as it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        const Bytes before = {1, 2, 3};
        // Three bytes no stack could consist of stand under the output name. In the first two
        // cases the tool was asked to replace this very file; in the third it lies beside the
        // missing folder.
        Write("out/s.tif", before);
        const int raw =
            std::system(("bash -c \"" + c.command + "\" >" + Path("out.txt") + " 2>" + Path("err.txt")).c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
        const std::string err = Slurp(Path("err.txt"));
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
        EXPECT_NE(err.find("no file written"), std::string::npos) << err;
        const auto files = FolderContents(out);
        // The listing shows that nothing else is left either, such as a partly written file under
        // another name.
        EXPECT_EQ(Names(files), "s.tif ");
        // The old content must survive, so the tool may not open the target for writing before the
        // stack is complete.
        EXPECT_EQ(files.at("s.tif"), before);
    }
}

TEST_F(TiffStackExport, Refusals) {
    const std::string movie = Movie(Named("raw8"));
    // The movie is readable and each case breaks just one rule about options, so the status is
    // always 2.
    struct Case {
        std::string args;
        const char* err;
    } cases[] = {
        {"--format tiff", "--format tiff needs --out FILE.tif"},
        {"--format bin --compression lzw", "--compression, --display and --demosaic go with --format tiff"},
        {"--format png --display", "--compression, --display and --demosaic go with --format tiff"},
        {"--format bmp --demosaic", "--compression, --display and --demosaic go with --format tiff"},
        {"--format bin --bigtiff", "--bigtiff goes with --format tiff"},
        {"--format tiff --out x.tif --display --demosaic", "--display and --demosaic exclude each other"},
        {"--format tiff --out x.tif --compression zip", "--compression takes none, deflate or lzw"},
        {"--format tiff --out x.tif --frames 2:1", "--frames takes A:B or A:B:S"},
        {"--format tiff --out x.tif --frames 0:2:0", "--frames takes A:B or A:B:S"},
        {"--format tiff --out x.tif --frames 1", "--frames takes A:B or A:B:S"},
        {"--format tiff --out x.tif --frames 0:1 --all", "exclude each other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Run r = Tool("export " + movie + " " + c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

}  // namespace

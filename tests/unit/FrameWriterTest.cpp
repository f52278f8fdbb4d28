/*
 * Checks that a shown frame is written correctly as BMP, PNG or raw binary, and that a refused
 * export leaves nothing behind. FrameImages supplies the pixel buffers and its Shown() gives the
 * view the writers take. The tests work upwards: bytes collected in memory are compared with an
 * independently built file or a decoded PNG, then outputs that refuse writes test the error paths,
 * then names and paths are composed, and finally real files are written in dir_. The file tests
 * compare against the in-memory result, so they rely on the format tests for the content itself.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <climits>
#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ExportFixture.h"
#include "PngDecode.h"
#include "TestSupport.h"
#include "output/FrameWriter.h"
#include "output/OutputFile.h"

namespace {

using Bytes = std::vector<uint8_t>;
using exportfixture::FailingOutput;
using exportfixture::FrameImages;
using exportfixture::WrittenBytes;
using pngdecode::DecodedPng;
using pngdecode::DecodePng;

// Low byte first, whatever the byte order of the machine: 1078 is 0x0436 and is appended as 36 04.
// The cast drops the upper bits.
void PutLe16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// Shifts by 0, 8, 16 and 24 bits, so 1078 becomes 36 04 00 00.
void PutLe32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// The inverse of PutLe32. The top byte is widened to uint32_t before the shift because, as an int,
// a value of 0x80 or more would reach the sign bit. Bytes at to at + 3 must exist, so callers
// assert the file size first.
uint32_t Le32At(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}

// The BMP file of a frame, field by field: file header, information header,
// the colour map (8-bit form), then the display image as it is held.
Bytes ExpectedBmp(const FrameImages& f, uint32_t width, uint32_t height, bool colour) {
    // BMP rows are padded to a multiple of 4 bytes. An 8-bit row of 250 pixels takes 253 / 4 * 4 =
    // 252 bytes; a 24-bit row of 6 pixels has 18 bytes and takes 21 / 4 * 4 = 20.
    const uint32_t rowBytes = colour ? (3 * width + 3) / 4 * 4 : (width + 3) / 4 * 4;
    const uint32_t imageBytes = rowBytes * height;
    // Where the pixels start: 14 bytes of file header and 40 of information header make 54, and
    // the 8-bit form adds 256 colour entries of 4 bytes, 1024 in all, to reach 1078.
    const uint32_t offset = colour ? 54 : 1078;
    Bytes b = {'B', 'M'};
    PutLe32(b, offset + imageBytes);
    PutLe16(b, 0);
    PutLe16(b, 0);
    PutLe32(b, offset);
    PutLe32(b, 40);
    PutLe32(b, width);
    PutLe32(b, height);
    PutLe16(b, 1);
    PutLe16(b, colour ? 24 : 8);
    PutLe32(b, 0);  // no compression
    PutLe32(b, imageBytes);
    for (int i = 0; i < 4; ++i) PutLe32(b, 0);  // resolutions, colours used and important
    if (!colour) b.insert(b.end(), f.mappedInfo.colours, f.mappedInfo.colours + 1024);
    const Bytes& image = colour ? f.rgb : f.mapped;
    // The display buffers are taken as they are, so they must already hold padded rows in the
    // order the file stores them. Each must have at least imageBytes bytes.
    b.insert(b.end(), image.begin(), image.begin() + imageBytes);
    return b;
}

TEST(BmpWriter, EightBitFormIsTheMappedImageWithItsColourMap) {
    struct Case {
        uint16_t width, height;
        uint32_t fileSize;  // 1078 + row size x height
    };
    // The widths cover a row that needs no padding (256), one padded by 2 bytes (250 to 252) and
    // the smallest one, where a single pixel takes 4 bytes.
    const Case cases[] = {{256, 3, 1078 + 256 * 3}, {250, 4, 1078 + 252 * 4}, {1, 2, 1078 + 4 * 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width));
        const FrameImages f(c.width, c.height, 12);
        const Bytes file = WrittenBytes(ExportKind::Bmp, f.Shown());
        // Stops the test on a wrong size, since the reads at fixed offsets below would otherwise
        // run past a short file.
        ASSERT_EQ(file.size(), c.fileSize);
        EXPECT_EQ(Le32At(file, 2), c.fileSize);
        EXPECT_EQ(Le32At(file, 10), 1078u);
        EXPECT_EQ(0, std::memcmp(file.data() + 54, f.mappedInfo.colours, 1024));
        EXPECT_EQ(file, ExpectedBmp(f, c.width, c.height, false));
    }
}

TEST(BmpWriter, ColourMoviesGetTheTwentyFourBitForm) {
    struct Case {
        uint16_t width, height, colour;
        uint32_t fileSize;
    };
    const Case cases[] = {
        {8, 4, 1, 54 + 3 * 8 * 4},  // width a multiple of 4: no padding
        {12, 2, 2, 54 + 3 * 12 * 2},
        {6, 2, 1, 54 + 20 * 2},  // 18 bytes of pixels and 2 of padding per row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width) + " colour " + std::to_string(c.colour));
        const FrameImages f(c.width, c.height, 8, c.colour);
        // Shown() returns a view that can be changed without touching f, so the pointers cleared
        // here leave the expected image intact.
        ShownFrame shown = f.Shown();
        // The 24-bit form reads nothing of the 8-bit image.
        shown.Mapped = nullptr;
        shown.MappedInfo = nullptr;
        const Bytes file = WrittenBytes(ExportKind::Bmp, shown);
        ASSERT_EQ(file.size(), c.fileSize);
        EXPECT_EQ(Le32At(file, 10), 54u);
        EXPECT_EQ(file, ExpectedBmp(f, c.width, c.height, true));
    }
}

// The index counts samples, not bytes. Above 8 bits a sample takes two bytes, low byte first, so
// sample 3 of a 12-bit frame is at bytes 6 and 7.
uint32_t RawSample(const FrameImages& f, uint16_t depth, size_t index) {
    return depth <= 8 ? f.raw[index] : f.raw[2 * index] | f.raw[2 * index + 1] << 8;
}

TEST(PngWriter, GreyImageOfTheRawSamplesUnscaled) {
    struct Case {
        uint16_t width, height, depth, colour;
        int bitDepth, sbit;
    };
    // Up to 8 bits a sample is stored in 8 bits, above that in 16, while the sBIT value keeps the
    // movie's real depth: 10 bits give a 16-bit image marked as having 10 significant bits.
    const Case cases[] = {
        {5, 3, 1, 0, 8, 1},    {7, 4, 8, 0, 8, 8}, {6, 5, 12, 0, 16, 12}, {4, 3, 16, 0, 16, 16},
        {3, 2, 10, 0, 16, 10}, {8, 4, 8, 1, 8, 8},  // a colour movie still gives a grey image of its mosaic
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth) + " colour " + std::to_string(c.colour));
        const FrameImages f(c.width, c.height, c.depth, c.colour);
        // PNG stores 16-bit samples high byte first and the raw frame holds them low byte first,
        // so the writer has to reorder them. The copy shows whether it did so in the frame itself.
        const Bytes rawBefore = f.raw;
        const Bytes file = WrittenBytes(ExportKind::Png, f.Shown());
        EXPECT_EQ(f.raw, rawBefore);  // the byte swap never touches the frame

        DecodedPng png;
        ASSERT_TRUE(DecodePng(file, png));
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
        EXPECT_EQ(png.bitDepth, c.bitDepth);
        EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_GRAY);
        EXPECT_EQ(png.interlace, PNG_INTERLACE_NONE);
        ASSERT_TRUE(png.hasSbit);
        EXPECT_EQ(png.sbitGrey, c.sbit);
        // IHDR, sBIT, one IDAT and IEND are the least a file can have here. This also makes the
        // index 1 below valid and gives the IDAT loop at least one chunk to look at.
        ASSERT_GE(png.chunks.size(), 4u);
        EXPECT_EQ(png.chunks.front(), "IHDR");
        EXPECT_EQ(png.chunks[1], "sBIT");
        EXPECT_EQ(png.chunks.back(), "IEND");
        for (size_t i = 2; i + 1 < png.chunks.size(); ++i) EXPECT_EQ(png.chunks[i], "IDAT");

        ASSERT_EQ(png.rows.size(), c.height);
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < c.width; ++x)
                ASSERT_EQ(png.rows[y][x], RawSample(f, c.depth, size_t{y} * c.width + x)) << "at " << x << "," << y;
        // The fixture's first sample is expected to be the largest of its depth. For 12 bits it
        // must read 4095; scaled up to 16 bits by a shift it would be 65520.
        EXPECT_EQ(png.rows[0][0], (1u << c.depth) - 1);  // the largest value, not shifted
    }
}

TEST(BinWriter, ExactlyTheRawFrame) {
    struct Case {
        uint16_t width, height, depth;
    };
    const Case cases[] = {{6, 4, 12}, {5, 3, 8}, {3, 3, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth));
        const FrameImages f(c.width, c.height, c.depth);
        EXPECT_EQ(WrittenBytes(ExportKind::Bin, f.Shown()), f.raw);
        // Guards the fixture: 6 x 4 at 12 bits is 48 bytes, 5 x 3 at 8 bits is 15. Without it, a
        // raw buffer of the wrong length would still match its own copy above.
        EXPECT_EQ(f.raw.size(), size_t{c.width} * c.height * (c.depth > 8 ? 2 : 1));
    }
}

// Refuses one write, the one numbered `refused` from 0, and takes every
// other: a writer that goes on after a refused write must still fail.
class RefusingOutput : public MemoryOutput {
public:
    // Calls are numbered from 0, so -1 matches none and gives an output that only counts.
    explicit RefusingOutput(int refused) : refused_(refused) {}
    bool Write(const void* data, size_t count) override {
        // The counter moves on for a refused call too, so later calls get their own numbers and
        // are accepted. The refused call stores nothing.
        return calls++ != refused_ && MemoryOutput::Write(data, count);
    }
    int calls = 0;

private:
    int refused_;
};

TEST(FrameWriter, FailsWhenTheOutputFillsUp) {
    const FrameImages mono(10, 3, 12);
    const FrameImages colour(8, 2, 8, 1);
    for (ExportKind kind : {ExportKind::Bmp, ExportKind::Png, ExportKind::Bin}) {
        for (const FrameImages* f : {&mono, &colour}) {
            const Bytes full = WrittenBytes(kind, f->Shown());
            ASSERT_FALSE(full.empty());
            // Cuts inside each part of each file: the first write, the BMP
            // headers and colour map, and the last byte of the last write.
            for (size_t limit : {size_t{0}, size_t{1}, size_t{13}, size_t{14}, size_t{53}, size_t{54}, size_t{1077},
                                 size_t{1078}, full.size() / 2, full.size() - 1}) {
                // A limit the file fits into would not make the writer fail. The raw file of mono
                // is 10 x 3 x 2 = 60 bytes, for instance, so 1077 and 1078 do not apply to it.
                if (limit >= full.size()) continue;
                SCOPED_TRACE("kind " + std::to_string(int(kind)) + " limit " + std::to_string(limit));
                FailingOutput out(limit);
                EXPECT_FALSE(WriteExport(kind, f->Shown(), out));
                // Whatever got out before the refusal must be an exact start of the full file,
                // with nothing skipped, reordered or added after the failure.
                EXPECT_EQ(out.bytes, Bytes(full.begin(), full.begin() + limit));
            }
            // The other side of the limit: an output with room for exactly the whole file must not
            // be reported as full.
            FailingOutput exact(full.size());
            EXPECT_TRUE(WriteExport(kind, f->Shown(), exact));
            EXPECT_EQ(exact.bytes, full);
        }
    }
}

TEST(FrameWriter, ChecksTheResultOfEveryWrite) {
    const FrameImages mono(10, 3, 12);
    const FrameImages colour(8, 2, 8, 1);
    for (ExportKind kind : {ExportKind::Bmp, ExportKind::Png, ExportKind::Bin}) {
        for (const FrameImages* f : {&mono, &colour}) {
            // A first run with nothing refused counts the writes this kind and frame need. The
            // loop then refuses each of them in turn, which relies on the writer making the same
            // calls every time.
            RefusingOutput none(-1);
            ASSERT_TRUE(WriteExport(kind, f->Shown(), none));
            for (int refused = 0; refused < none.calls; ++refused) {
                SCOPED_TRACE("kind " + std::to_string(int(kind)) + " write " + std::to_string(refused));
                RefusingOutput out(refused);
                EXPECT_FALSE(WriteExport(kind, f->Shown(), out));
            }
        }
    }
}

TEST(PngWriter, WritesAgainAfterAnError) {
    const FrameImages small(4, 2, 12);
    const FrameImages tall(3, 40, 8);  // more rows than before: the row table grows
    const Bytes first = WrittenBytes(ExportKind::Png, small.Shown());
    // Half the file is enough to get the writer started and then stopped midway. The comparison
    // that follows shows that the broken run left nothing behind that changes the next file.
    FailingOutput out(first.size() / 2);
    ASSERT_FALSE(WritePng(small.Shown(), out));
    EXPECT_EQ(WrittenBytes(ExportKind::Png, small.Shown()), first);

    DecodedPng png;
    ASSERT_TRUE(DecodePng(WrittenBytes(ExportKind::Png, tall.Shown()), png));
    ASSERT_EQ(png.rows.size(), 40u);
    // The last sample of the last row: 39 full rows of 3, then column 2, is index 119.
    EXPECT_EQ(png.rows[39][2], RawSample(tall, 8, 39 * 3 + 2));
    // Back from 40 rows to 2: rows left from the taller image must not get into the smaller one.
    EXPECT_EQ(WrittenBytes(ExportKind::Png, small.Shown()), first);
}

TEST(ExportFileName, ShotMagnitudeAndFrameNumber) {
    struct Case {
        ExportKind kind;
        int32_t shot, frame;
        const char* name;
    };
    // A negative shot is written as z and its magnitude, and the frame number is padded to at
    // least four digits but never cut. INT32_MIN is here because its magnitude, 2147483648, does
    // not fit in int32_t, so a plain negation would overflow.
    const Case cases[] = {
        {ExportKind::Bmp, 0, 0, "0_0000.bmp"},
        {ExportKind::Png, -123, 45, "z123_0045.png"},
        {ExportKind::Bin, 4012, 7, "4012_0007.bin"},
        {ExportKind::Bmp, 1, 12345, "1_12345.bmp"},
        {ExportKind::Bmp, -1, 9999, "z1_9999.bmp"},
        {ExportKind::Png, INT32_MIN, 0, "z2147483648_0000.png"},
        {ExportKind::Bin, INT32_MIN, INT32_MAX, "z2147483648_2147483647.bin"},
        {ExportKind::Bin, INT32_MAX, 3, "2147483647_0003.bin"},
    };
    for (const Case& c : cases) {
        // Starts with other text so that a name left unwritten shows. The longest name in the
        // table has 26 characters, so the buffer needs at least 27 bytes with the terminator.
        char name[kExportNameBytes] = "junk";
        EXPECT_TRUE(ExportFileName(c.kind, c.shot, c.frame, name));
        EXPECT_STREQ(name, c.name);
    }
    char name[kExportNameBytes] = "junk";
    // A negative frame number is refused, and the buffer is emptied so that no stale name can be
    // used.
    EXPECT_FALSE(ExportFileName(ExportKind::Bmp, 5, -1, name));
    EXPECT_STREQ(name, "");
}

TEST(ComposeExportPath, SeparatorOnlyAfterAFolder) {
    struct Case {
        const char* dir;
        const char* path;
    };
    // With an empty folder the name stands alone: a leading separator would turn it from a file in
    // the current directory into one in the root.
    const Case cases[] = {
        {"", "0_0000.bmp"},
        {"C:\\shots", "C:\\shots\\0_0000.bmp"},
        {"C:\\", "C:\\\\0_0000.bmp"},  // a root keeps its own backslash and gets one more
        {"D:", "D:\\0_0000.bmp"},
    };
    for (const Case& c : cases) {
        char path[kTextBytes] = "junk";
        EXPECT_TRUE(ComposeExportPath(c.dir, "0_0000.bmp", path));
        EXPECT_STREQ(path, c.path);
    }
}

TEST(ComposeExportPath, RefusesPathsBeyond255Characters) {
    const char* name = "z123_0045.png";  // 13 characters
    struct Case {
        size_t dirLength;
        bool fits;
    };
    // The limit counts folder, separator and name together: 241 + 1 + 13 = 255 fits, and 242 + 1 +
    // 13 = 256 does not. The last two folders are too long even before the name is added.
    const Case cases[] = {{255 - 1 - 13, true}, {255 - 13, false}, {255, false}, {300, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("folder of " + std::to_string(c.dirLength));
        const std::string dir(c.dirLength, 'd');
        char path[kTextBytes] = "junk";
        EXPECT_EQ(ComposeExportPath(dir.c_str(), name, path), c.fits);
        // A refused path comes back empty, not cut short, since a shortened path could name some
        // other file.
        EXPECT_EQ(std::string(path), c.fits ? dir + "\\" + name : "");
    }
}

class FrameExport : public testsupport::MovieTest {
protected:
    // Binary mode and stream buffer iterators keep every byte, white space and line ends included.
    // A file that cannot be opened gives an empty result, which then differs from the expected
    // bytes.
    static Bytes ReadAll(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Directory order is unspecified, so the tests use only the number of entries or whether there
    // are none.
    static std::vector<std::string> Entries(const std::filesystem::path& dir) {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
        return names;
    }
};

TEST_F(FrameExport, WritesIntoTheFolderAndReplacesAnOlderFile) {
    const FrameImages f(10, 3, 12);
    struct Case {
        ExportKind kind;
        int32_t shot, frame;
        const char* name;
    };
    const Case cases[] = {
        {ExportKind::Bmp, 0, 0, "0_0000.bmp"},
        {ExportKind::Png, -123, 45, "z123_0045.png"},
        {ExportKind::Bin, 4012, 7, "4012_0007.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A longer file of the same name is replaced, not overwritten in part.
        std::ofstream(dir_ / c.name, std::ios::binary) << std::string(5000, 'x');
        const ShownFrame shown = f.Shown(c.shot, c.frame);
        ASSERT_TRUE(ExportShownFrame(c.kind, shown, dir_.c_str()));
        // The BMP here is 1078 + 12 x 3 = 1114 bytes, so the tail of an older 5000-byte file would
        // show up at once.
        EXPECT_EQ(ReadAll(dir_ / c.name), WrittenBytes(c.kind, shown));
    }
    EXPECT_EQ(Entries(dir_).size(), 3u);
}

TEST_F(FrameExport, FolderEndingInASeparator) {
    const FrameImages f(4, 2, 8);
    // The composed path then holds two separators in a row and must still lead to the same file.
    const std::string dir = dir_.string() + "\\";
    ASSERT_TRUE(ExportShownFrame(ExportKind::Bin, f.Shown(3, 1), dir.c_str()));
    EXPECT_EQ(ReadAll(dir_ / "3_0001.bin"), f.raw);
}

TEST_F(FrameExport, EmptyFolderMeansTheCurrentDirectory) {
    const FrameImages f(4, 2, 8);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    // The result is kept and asserted only after the directory is restored. The current directory
    // belongs to the whole process, and a failing ASSERT_TRUE returns at once, which would leave
    // later tests running inside dir_.
    const bool written = ExportShownFrame(ExportKind::Bin, f.Shown(-7, 2), "");
    std::filesystem::current_path(previous);
    ASSERT_TRUE(written);
    EXPECT_EQ(ReadAll(dir_ / "z7_0002.bin"), f.raw);
}

TEST_F(FrameExport, MissingFolderCreatesNothing) {
    const FrameImages f(4, 2, 8);
    const std::string missing = (dir_ / "missing").string();
    for (ExportKind kind : {ExportKind::Bmp, ExportKind::Png, ExportKind::Bin})
        EXPECT_FALSE(ExportShownFrame(kind, f.Shown(), missing.c_str()));
    EXPECT_TRUE(Entries(dir_).empty());
}

TEST_F(FrameExport, PathBeyond255CharactersCreatesNothing) {
    const FrameImages f(4, 2, 8);
    const char* name = "0_0000.bin";
    // Folders whose export path is exactly 255 and 256 characters long.
    for (size_t length : {size_t{255}, size_t{256}}) {
        // Solves dir_ + separator + folder + separator + name = length. With a dir_ of 20
        // characters and the 10-character name, 255 leaves 223 for the folder. The arithmetic is
        // unsigned, so dir_ has to be shorter than 243 characters.
        const size_t folder = length - std::strlen(name) - 1 - dir_.string().size() - 1;
        const std::filesystem::path dir = dir_ / std::string(folder, char('a' + length % 2));
        std::filesystem::create_directory(dir);
        EXPECT_EQ(ExportShownFrame(ExportKind::Bin, f.Shown(), dir.c_str()), length == 255);
        EXPECT_EQ(Entries(dir).size(), length == 255 ? 1u : 0u);
    }
}

TEST_F(FrameExport, NoFrameOnScreenWritesNothing) {
    const FrameImages mono(8, 2, 12);
    const FrameImages colour(8, 2, 8, 2);
    struct Case {
        const char* what;
        ExportKind kind;
        const FrameImages* images;
        // Each case breaks one condition through a lambda without captures, which converts to this
        // plain function pointer.
        void (*change)(ShownFrame&);
    };
    const Case cases[] = {
        {"no frame read (bmp)", ExportKind::Bmp, &mono, [](ShownFrame& s) { s.Frame = -1; }},
        {"no frame read (png)", ExportKind::Png, &mono, [](ShownFrame& s) { s.Frame = -1; }},
        {"no frame read (bin)", ExportKind::Bin, &mono, [](ShownFrame& s) { s.Frame = -1; }},
        {"no display image", ExportKind::Bmp, &mono, [](ShownFrame& s) { s.Mapped = nullptr; }},
        {"no description", ExportKind::Bmp, &mono, [](ShownFrame& s) { s.MappedInfo = nullptr; }},
        {"no colour image", ExportKind::Bmp, &colour, [](ShownFrame& s) { s.Rgb = nullptr; }},
        {"no colour description", ExportKind::Bmp, &colour, [](ShownFrame& s) { s.RgbInfo = nullptr; }},
        {"description of another width", ExportKind::Bmp, &mono, [](ShownFrame& s) { s.Width = 12; }},
        {"no raw frame (png)", ExportKind::Png, &mono, [](ShownFrame& s) { s.Raw = nullptr; }},
        {"no raw frame (bin)", ExportKind::Bin, &mono, [](ShownFrame& s) { s.Raw = nullptr; }},
        {"frame size of another depth", ExportKind::Png, &mono, [](ShownFrame& s) { s.Depth = 8; }},
        {"no geometry", ExportKind::Bin, &mono,
         [](ShownFrame& s) {
             // Width and byte count are both zero and so agree with each other, which leaves the
             // empty geometry itself as the reason to refuse.
             s.Width = 0;
             s.FrameBytes = 0;
         }},
        {"depth 17", ExportKind::Png, &mono,
         [](ShownFrame& s) {
             // The byte count is raised to 3 bytes for each of the 16 samples, enough for 17 bits,
             // so the depth has to be refused on its own account.
             s.Depth = 17;
             s.FrameBytes = 8 * 2 * 3;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShownFrame shown = c.images->Shown();
        // The unchanged frame must be exportable, otherwise the refusal below would prove nothing
        // about the change.
        ASSERT_TRUE(CanExport(c.kind, shown));
        c.change(shown);
        EXPECT_FALSE(CanExport(c.kind, shown));
        MemoryOutput out;
        EXPECT_FALSE(WriteExport(c.kind, shown, out));
        EXPECT_TRUE(out.bytes.empty());
        EXPECT_FALSE(ExportShownFrame(c.kind, shown, dir_.c_str()));
        EXPECT_TRUE(Entries(dir_).empty());
    }
}

// A real file whose writes stop being stored after `limit` bytes, as on a
// full disk. When it refuses, the part that fitted is on disk.
class FillingFile : public OutputFile {
public:
    // The path is kept here as well so that Write can measure the file; opening it is left to
    // ExportToFile.
    FillingFile(size_t limit, std::filesystem::path path) : limit_(limit), path_(std::move(path)) {}
    bool Write(const void* data, size_t count) override {
        if (written_ + count <= limit_) {
            written_ += count;
            return OutputFile::Write(data, count);
        }
        // Passes on only the part that still fits: with a limit of 100 and 54 bytes written, 46
        // more are stored before the refusal.
        OutputFile::Write(data, limit_ - written_);
        // Measured now because the file is expected to be gone once the export returns. The size
        // equals the limit only if the bytes passed down have reached the file and are not waiting
        // in a buffer.
        sizeOnRefusal = std::filesystem::file_size(path_);
        return false;
    }
    uintmax_t sizeOnRefusal = 0;

private:
    size_t limit_;
    size_t written_ = 0;
    std::filesystem::path path_;
};

TEST_F(FrameExport, FailedWriteRemovesThePartialFile) {
    const FrameImages f(250, 3, 12);
    for (ExportKind kind : {ExportKind::Bmp, ExportKind::Png, ExportKind::Bin}) {
        const std::filesystem::path path = dir_ / "partial";
        const size_t full = WrittenBytes(kind, f.Shown()).size();
        for (size_t limit : {size_t{0}, size_t{100}, full - 1}) {
            SCOPED_TRACE("kind " + std::to_string(int(kind)) + " limit " + std::to_string(limit));
            // The older file is 13 bytes long. With limit 0 the size on refusal must still be 0,
            // so opening has to empty it first, and after the failure the older file is not
            // brought back.
            std::ofstream(path, std::ios::binary) << "an older file";
            FillingFile file(limit, path);
            EXPECT_FALSE(ExportToFile(kind, f.Shown(), path.c_str(), file));
            EXPECT_EQ(file.sizeOnRefusal, limit);
            EXPECT_FALSE(std::filesystem::exists(path));
        }
        FillingFile file(full, path);
        EXPECT_TRUE(ExportToFile(kind, f.Shown(), path.c_str(), file));
        EXPECT_EQ(std::filesystem::file_size(path), full);
        std::filesystem::remove(path);
    }
}

}  // namespace

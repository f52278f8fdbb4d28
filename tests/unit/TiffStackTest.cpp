// The descriptions of a TIFF stack's pages: every header field and every
// frame time can be read back exactly from the text. The stack file: BigTIFF
// when it could pass the limit, and on disk under its name only when whole.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "ToolRun.h"
#include "output/TiffStack.h"
#include "qmvwriter/QmvWriter.h"

namespace {

std::map<std::string, std::string> Keys(const std::string& description) {
    std::map<std::string, std::string> keys;
    std::istringstream lines(description);
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        EXPECT_NE(eq, std::string::npos) << line;
        EXPECT_TRUE(keys.emplace(line.substr(0, eq), line.substr(eq + 1)).second) << "twice: " << line;
    }
    return keys;
}

// Undoes the \\ and \xNN of a text field.
std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
        } else if (text[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else {
            out += static_cast<char>(std::strtol(text.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        }
    }
    return out;
}

TEST(TiffStackDescription, HeaderFieldsAndTimesReadBackExactly) {
    QmvHeader h = qmvwriter::MakeHeader(640, 480, 12, "JP2");
    h.Shot = -4711;
    h.Trigger = -0.0123456789f;
    h.TapGain[0] = 1.0f / 3.0f;
    h.TapGain[1] = 2.5e-7f;
    h.CcdTemp = 253.15f;
    h.Exposure = 4000000000u;
    qmvwriter::SetField(h.View, "tangential \\ view\nline two \xB5s\x7F");
    std::memset(h.Camera, 'C', sizeof h.Camera);  // the whole width, no terminating zero
    TiffPageFormat format = PageFormatFor(h, TiffPages::Raw, TiffCompression::None);
    EXPECT_EQ(format.Bits, 16);
    EXPECT_EQ(format.Samples, 1);
    const double time = 0.1 + 0.2;  // a value with all 17 digits
    auto first = Keys(PageDescription(h, format, 0, 9, 1.0 / 3000, 12, time));

    EXPECT_EQ(first["ImageJ"], "1.11a");
    EXPECT_EQ(first["images"], "9");
    EXPECT_EQ(first["frames"], "9");
    EXPECT_EQ(std::strtod(first["finterval"].c_str(), nullptr), 1.0 / 3000);
    EXPECT_EQ(first["unit"], "pixel");
    EXPECT_EQ(first["Frame"], "12");
    EXPECT_EQ(std::strtod(first["Time"].c_str(), nullptr), time);
    EXPECT_EQ(first["Shot"], "-4711");
    EXPECT_EQ(first["Exposure"], "4000000000");
    // Copies: the packed header's members are not aligned for a reference.
    const float trigger = h.Trigger, ccdTemp = h.CcdTemp, gain0 = h.TapGain[0], gain1 = h.TapGain[1];
    EXPECT_EQ(std::strtof(first["Trigger"].c_str(), nullptr), trigger);
    EXPECT_EQ(std::strtof(first["CcdTemp"].c_str(), nullptr), ccdTemp);
    const std::string gains = first["TapGain"];
    EXPECT_EQ(std::strtof(gains.c_str(), nullptr), gain0);
    EXPECT_EQ(std::strtof(gains.substr(gains.find(',') + 1).c_str(), nullptr), gain1);
    EXPECT_EQ(first["Codec"], "JP2");
    EXPECT_EQ(Unescape(first["View"]), "tangential \\ view\nline two \xB5s\x7F");
    EXPECT_EQ(first["Camera"], std::string(sizeof h.Camera, 'C'));
    for (const auto& [key, value] : first)
        for (char c : value) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << key << ": byte " << int(c);

    // Later pages: their frame and time only.
    const auto later = Keys(PageDescription(h, format, 3, 9, 1.0 / 3000, 15, 7.25));
    EXPECT_EQ(later, (std::map<std::string, std::string>{{"Frame", "15"}, {"Time", "7.25"}}));
}

TEST(TiffStackDescription, WhatTheFormatChanges) {
    const QmvHeader h = qmvwriter::MakeHeader(8, 8, 8, "");
    struct Case {
        TiffPages pages;
        TiffCompression compression;
        uint16_t bits, samples;
        bool images, grey;
    } cases[] = {
        {TiffPages::Raw, TiffCompression::None, 8, 1, true, true},
        {TiffPages::Raw, TiffCompression::Deflate, 8, 1, false, true},
        {TiffPages::Display, TiffCompression::None, 8, 3, true, false},
        {TiffPages::Display, TiffCompression::Lzw, 8, 3, false, false},
        {TiffPages::RawColour, TiffCompression::None, 8, 3, true, false},
    };
    for (const Case& c : cases) {
        const TiffPageFormat format = PageFormatFor(h, c.pages, c.compression);
        EXPECT_EQ(format.Bits, c.bits);
        EXPECT_EQ(format.Samples, c.samples);
        EXPECT_EQ(format.PageBytes(), 64u * c.samples);
        auto keys = Keys(PageDescription(h, format, 0, 1, 0, 0, 0));
        // ImageJ takes "images=" as a promise of one uncompressed block.
        EXPECT_EQ(keys.count("images"), c.images ? 1u : 0u);
        EXPECT_EQ(keys.count("mode"), c.grey ? 1u : 0u);
        EXPECT_EQ(keys.count("finterval"), 0u);  // one frame: no interval
    }
}

// A stack of three pages of a 64 x 32 movie of 12-bit samples, described
// as an export describes them.
class TiffStackFileTest : public testsupport::MovieTest {
protected:
    static constexpr uint32_t kPages = 3;

    bool Create(TiffStackFile& file, const std::string& path, uint64_t bigTiffAbove = kClassicTiffLimit) const {
        return file.Create(
            path.c_str(), format_, kPages,
            [&](uint32_t k) { return PageDescription(header_, format_, k, kPages, 0.001, k, k * 0.001); },
            bigTiffAbove);
    }
    bool Append(TiffStackFile& file, uint32_t pages) const {
        const std::vector<uint8_t> strip(static_cast<size_t>(format_.PageBytes()), 0x5A);
        for (uint32_t k = 0; k < pages; ++k)
            if (!file.Append(strip.data(), strip.size())) return false;
        return true;
    }

    const QmvHeader header_ = qmvwriter::MakeHeader(64, 32, 12, "");
    const TiffPageFormat format_ = PageFormatFor(header_, TiffPages::Raw, TiffCompression::None);
};

// The limit is checked against the largest size the file can reach,
// directories and pixels: a file that would pass it is BigTIFF.
TEST_F(TiffStackFileTest, BigTiffWhenTheFileCouldPassTheLimit) {
    const std::string path = Path("stack.tif");
    uint64_t size = 0;
    {
        TiffStackFile file;
        ASSERT_TRUE(Create(file, path));
        EXPECT_FALSE(file.IsBigTiff());
        ASSERT_TRUE(Append(file, kPages));
        ASSERT_TRUE(file.Finish());
        size = std::filesystem::file_size(path);
    }
    ASSERT_GT(size, kPages * format_.PageBytes());
    struct Case {
        uint64_t limit;
        bool bigTiff;
    } cases[] = {
        {size - 1, true},                    // the classic file would pass it
        {size - format_.PageBytes(), true},  // by the pixels of a page
        {0, true},                           // what --bigtiff asks for
        {2 * size, false},                   // well above what the file can reach
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit) + " of a classic file of " + std::to_string(size));
        TiffStackFile file;
        ASSERT_TRUE(Create(file, path, c.limit));
        EXPECT_EQ(file.IsBigTiff(), c.bigTiff);
        ASSERT_TRUE(Append(file, kPages));
        ASSERT_TRUE(file.Finish());
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        ASSERT_TRUE(tif);
        EXPECT_EQ(TIFFIsBigTIFF(tif) != 0, c.bigTiff);
        EXPECT_EQ(TIFFNumberOfDirectories(tif), kPages);
        TIFFClose(tif);
    }
}

// Whatever stops a stack before it is whole leaves no file of its own, and
// a file of the name that was there stays as it was.
TEST_F(TiffStackFileTest, OnDiskUnderItsNameOnlyWhenWhole) {
    const std::string path = Path("stack.tif");
    const qmvwriter::Bytes before = {1, 2, 3};
    struct Case {
        const char* what;
        uint32_t pages;     // appended
        bool refuseWrites;  // the disk refuses what is written after them
        bool finish;        // Finish is called (else the writer is dropped)
    } cases[] = {
        {"a page missing", kPages - 1, false, true},
        {"writes refused at the end", kPages, true, true},
        {"dropped before Finish", kPages, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("stack.tif", before);
        {
            TiffStackFile file;
            ASSERT_TRUE(Create(file, path));
            EXPECT_TRUE(std::filesystem::exists(path + ".part"));
            ASSERT_TRUE(Append(file, c.pages));
            if (c.refuseWrites) file.RefuseWrites();
            if (c.finish) {
                EXPECT_FALSE(file.Finish());
            }
        }
        EXPECT_FALSE(std::filesystem::exists(path + ".part"));
        EXPECT_EQ(testsupport::Slurp(path), std::string(before.begin(), before.end()));
    }
    TiffStackFile file;
    ASSERT_TRUE(Create(file, path));
    ASSERT_TRUE(Append(file, kPages));
    EXPECT_TRUE(file.Finish());
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    EXPECT_GT(std::filesystem::file_size(path), kPages * format_.PageBytes());
}

}  // namespace

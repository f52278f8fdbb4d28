// TIFF stacks through the Win32 file functions and the Windows build of
// libtiff: written under a temporary name, read back, renamed over an older
// file, and left out entirely when the name cannot be given.
#include <tiffio.h>

#include <string>
#include <vector>

#include "../unit/ExportFixture.h"
#include "WinTestSupport.h"
#include "output/TiffStack.h"

namespace {

using Bytes = std::vector<uint8_t>;
using exportfixture::FrameImages;
using wintest::Exists;
using wintest::ReadAll;

class TiffStackWin : public wintest::ScratchTest {
protected:
    // Three pages of `format` made from frames that differ, written to
    // `path`; the pages' raw frames are kept.
    bool WriteStack(const std::string& path, const TiffPageFormat& format) {
        TiffStackFile file;
        if (!file.Create(path.c_str(), format, 3, [](uint32_t k) { return "Frame=" + std::to_string(k) + "\n"; }))
            return false;
        EXPECT_TRUE(Exists(path + ".part"));
        TiffPageEncoder encoder;
        frames_.clear();
        for (int k = 0; k < 3; ++k) {
            FrameImages images(format.Width, static_cast<uint16_t>(format.Height), format.Bits == 8 ? 8 : 12);
            for (uint8_t& b : images.raw) b = static_cast<uint8_t>(b + 17 * k);
            frames_.push_back(images.raw);
            std::vector<uint8_t> page;
            if (!encoder.Encode(format, images.Shown(), page) || !file.Append(page.data(), page.size())) return false;
        }
        return file.Finish();
    }

    std::vector<Bytes> frames_;
};

TEST_F(TiffStackWin, StacksReadBackThroughLibtiffAndReplaceAnOlderFile) {
    for (TiffCompression compression : {TiffCompression::None, TiffCompression::Deflate, TiffCompression::Lzw}) {
        SCOPED_TRACE(static_cast<int>(compression));
        TiffPageFormat format;
        format.Width = 6;
        format.Height = 5;
        format.Bits = 16;
        format.Compression = compression;
        const std::string path = dir_ + "stack.tif";
        ASSERT_TRUE(WriteStack(path, format));
        EXPECT_FALSE(Exists(path + ".part"));

        TIFF* tif = TIFFOpen(path.c_str(), "r");
        ASSERT_NE(tif, nullptr);
        int pages = 0;
        do {
            Bytes pixels(static_cast<size_t>(TIFFStripSize(tif)));
            ASSERT_EQ(TIFFReadEncodedStrip(tif, 0, pixels.data(), -1), static_cast<tmsize_t>(pixels.size()));
            EXPECT_EQ(pixels, frames_.at(pages)) << "page " << pages;
            char* text = nullptr;
            ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_IMAGEDESCRIPTION, &text));
            EXPECT_EQ(std::string(text), "Frame=" + std::to_string(pages) + "\n");
            ++pages;
        } while (TIFFReadDirectory(tif));
        TIFFClose(tif);
        EXPECT_EQ(pages, 3);
    }
}

TEST_F(TiffStackWin, NoFileWhenTheNameCannotBeGiven) {
    TiffPageFormat format;
    format.Width = 4;
    format.Height = 3;
    const std::string path = dir_ + "held.tif";
    {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD done = 0;
        WriteFile(h, "old", 3, &done, nullptr);
        CloseHandle(h);
    }
    // Another program holds the file: the stack cannot take its name.
    HANDLE other = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteStack(path, format));
    CloseHandle(other);
    EXPECT_FALSE(Exists(path + ".part"));
    EXPECT_EQ(ReadAll(path), (Bytes{'o', 'l', 'd'}));
    // A folder that does not exist: nothing at all.
    EXPECT_FALSE(WriteStack(dir_ + "missing\\stack.tif", format));
    EXPECT_FALSE(Exists(dir_ + "missing"));
}

}  // namespace

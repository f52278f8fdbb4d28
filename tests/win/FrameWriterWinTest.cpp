// The export writers through the Win32 file functions.
#include <string>
#include <vector>

#include "../unit/ExportFixture.h"
#include "WinTestSupport.h"
#include "output/FrameWriter.h"
#include "output/OutputFile.h"

namespace {

using Bytes = std::vector<uint8_t>;
using exportfixture::FrameImages;
using exportfixture::WrittenBytes;
using wintest::Exists;
using wintest::ReadAll;

// CREATE_ALWAYS cuts an existing file to nothing before the text goes in. The ASSERT needs a void
// function and, when it fails, leaves only this helper, not the test that called it.
void WriteAll(const std::string& path, const std::string& text) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
    CloseHandle(h);
}

// Names of the entries of a folder, without "." and "..".
std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    // `dir` must end in a backslash, since the pattern is made by appending "*" to it directly.
    HANDLE h = FindFirstFileA((dir + "*").c_str(), &found);
    // A search that cannot start gives an empty list, the same result as an empty folder.
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return names;
}

class FrameWriterWin : public wintest::ScratchTest {
protected:
    // The scratch folder as a user would pick it: without the last backslash.
    std::string Folder() const { return dir_.substr(0, dir_.size() - 1); }
};

TEST_F(FrameWriterWin, FilesEqualTheWritersOutput) {
    const FrameImages mono(250, 3, 12);
    const FrameImages colour(8, 2, 8, 1);
    struct Case {
        ExportKind kind;
        const FrameImages* images;
        int32_t shot, frame;
        const char* name;
        bool folderEndsInSeparator;  // a doubled backslash is accepted
    };
    // The names follow from shot and frame: frame 45 is padded to 0045 while 12345 keeps its five
    // digits, and shot -123 has a z in place of the minus sign.
    const Case cases[] = {
        {ExportKind::Bmp, &mono, 0, 0, "0_0000.bmp", false},
        {ExportKind::Bmp, &colour, 5, 12345, "5_12345.bmp", true},
        {ExportKind::Bin, &mono, -123, 45, "z123_0045.bin", false},
        {ExportKind::Png, &mono, 4012, 7, "4012_0007.png", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(dir_ + c.name, std::string(5000, 'x'));  // replaced, not overwritten in part
        const ShownFrame shown = c.images->Shown(c.shot, c.frame);
        const std::string folder = c.folderEndsInSeparator ? dir_ : Folder();
        ASSERT_TRUE(ExportShownFrame(c.kind, shown, folder.c_str()));
        const Bytes expected = WrittenBytes(c.kind, shown);
        // Without this, an export that produced nothing could match an equally empty expectation.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(ReadAll(dir_ + c.name), expected);
    }
    // One file per case, so a leftover temporary file or a second name would raise the count.
    EXPECT_EQ(Entries(dir_).size(), 4u);
}

TEST_F(FrameWriterWin, MissingFolderCreatesNothing) {
    const FrameImages f(4, 2, 8);
    const std::string missing = dir_ + "missing";
    for (ExportKind kind : {ExportKind::Bmp, ExportKind::Png, ExportKind::Bin})
        EXPECT_FALSE(ExportShownFrame(kind, f.Shown(), missing.c_str()));
    EXPECT_FALSE(Exists(missing));
    // Also catches a file written beside the missing folder, such as one named "missing0_0000.bmp"
    // if the separator were left out.
    EXPECT_TRUE(Entries(dir_).empty());
}

TEST_F(FrameWriterWin, LockedFileIsLeftAsItWas) {
    const FrameImages f(4, 2, 8);
    // This must be the name the export derives for the default frame, or it would write another
    // file and succeed.
    const std::string path = dir_ + "0_0000.bin";
    WriteAll(path, "held by another program");
    // Share mode 0 makes every other open of the file fail for as long as this handle lives, so it
    // has to be closed before ReadAll.
    HANDLE other = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ExportShownFrame(ExportKind::Bin, f.Shown(), Folder().c_str()));
    CloseHandle(other);
    const std::string text = "held by another program";
    EXPECT_EQ(ReadAll(path), Bytes(text.begin(), text.end()));
}

// A real file whose writes stop being stored after `limit` bytes, as on a
// full disk. When it refuses, the part that fitted is on disk.
class FillingFile : public OutputFile {
public:
    FillingFile(size_t limit, std::string path) : limit_(limit), path_(std::move(path)) {}
    bool Write(const void* data, size_t count) override {
        if (written_ + count <= limit_) {
            written_ += count;
            return OutputFile::Write(data, count);
        }
        // With a limit of 10, 8 bytes written and 5 more requested, the first 2 still reach the
        // file.
        OutputFile::Write(data, limit_ - written_);
        WIN32_FILE_ATTRIBUTE_DATA attributes;
        // The size is taken here, before the caller learns of the failure and can delete the file.
        if (GetFileAttributesExA(path_.c_str(), GetFileExInfoStandard, &attributes))
            sizeOnRefusal = attributes.nFileSizeLow;
        return false;
    }
    // Stays -1 if no write was refused or the size could not be read, which matches no limit.
    int64_t sizeOnRefusal = -1;

private:
    size_t limit_;
    size_t written_ = 0;
    std::string path_;
};

TEST_F(FrameWriterWin, FailedWriteRemovesThePartialFile) {
    const FrameImages f(250, 3, 12);
    const std::string path = dir_ + "partial";
    for (ExportKind kind : {ExportKind::Bmp, ExportKind::Png, ExportKind::Bin}) {
        SCOPED_TRACE(static_cast<int>(kind));
        // One byte short of the full output, so the refusal comes only at the write that would
        // complete the file.
        const size_t limit = WrittenBytes(kind, f.Shown()).size() - 1;
        FillingFile file(limit, path);
        EXPECT_FALSE(ExportToFile(kind, f.Shown(), path.c_str(), file));
        // Shows that the partial file really was on disk, so its absence below means it was
        // removed, not that it was never created.
        EXPECT_EQ(file.sizeOnRefusal, static_cast<int64_t>(limit));
        EXPECT_FALSE(Exists(path));
    }
}

}  // namespace

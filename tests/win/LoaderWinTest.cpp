// The loader through the Win32 file functions.
#include <cstring>
#include <string>
#include <vector>

#include "WinTestSupport.h"
#include "movie/MovieFile.h"
#include "movie/MovieLoader.h"
#include "base/UserMessage.h"

namespace {

std::vector<std::string> g_messages;
void Collect(const char* text) {
    g_messages.push_back(text);
}

class LoaderWin : public wintest::ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        g_messages.clear();
        previous_ = SetMessageSink(Collect);
    }
    void TearDown() override {
        SetMessageSink(previous_);
        ScratchTest::TearDown();
    }
    MessageSink previous_ = nullptr;

    // Loads the movie at `path`, kept in m, and returns its frame count.
    uint32_t Load(const std::string& path) {
        m = LoadMovie(path.c_str());
        return FramesOf(m);
    }
    SharedMovie m;
};

TEST_F(LoaderWin, IndexesFramesAndReportsTruncation) {
    const std::string movie = SmallMovie("m.qmv", 4);
    ASSERT_EQ(Load(movie), 4u);
    EXPECT_EQ(m->FrameIndex.Offsets[1], 286u + 12 + 48 + 12);
    EXPECT_EQ(m->FrameIndex.Sizes[3], 48u);
    EXPECT_DOUBLE_EQ(m->FrameIndex.Times[3], 0.003);
    EXPECT_TRUE(g_messages.empty());

    HANDLE h = CreateFileA(movie.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Cut inside the third record header.
    LARGE_INTEGER at;
    at.QuadPart = 286 + 2 * 60 + 5;
    SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
    SetEndOfFile(h);
    // While another handle holds the file without sharing, it cannot be opened.
    ASSERT_EQ(Load(movie), 0u);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "Can't open file (" + movie + ")");
    CloseHandle(h);

    g_messages.clear();
    ASSERT_EQ(Load(movie), 2u);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "Can't read record 2 header of (" + movie + ")");

    // Cut inside the second record's payload: that frame can never be read.
    h = CreateFileA(movie.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    at.QuadPart = 286 + 60 + 12 + 47;
    SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
    SetEndOfFile(h);
    CloseHandle(h);
    g_messages.clear();
    ASSERT_EQ(Load(movie), 1u);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0],
              "Can't read record 1 of (" + movie +
                  "): it claims 60 bytes and only 59 remain (the file is cut off or the record is damaged); 1 frame "
                  "can be shown");
}

TEST_F(LoaderWin, OffsetsCarryPast4GiB) {
    const std::string path = dir_ + "sparse.qmv";
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done;
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &done, nullptr);
    QmvHeader header = qmvwriter::MakeHeader(4, 2, 8);
    header.NumFrames = 2;
    WriteFile(h, &header, sizeof header, &done, nullptr);
    QmvRecordHeader first{static_cast<uint32_t>(0xFFFFFFF8u - 286u), 0.0};
    WriteFile(h, &first, sizeof first, &done, nullptr);
    LARGE_INTEGER at;
    at.QuadPart = 0xFFFFFFF8LL;
    SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
    QmvRecordHeader second{12 + 8, 0.004};
    WriteFile(h, &second, sizeof second, &done, nullptr);
    const char pixels[8] = {};
    ASSERT_TRUE(WriteFile(h, pixels, sizeof pixels, &done, nullptr));
    CloseHandle(h);

    ASSERT_EQ(Load(path), 2u);
    EXPECT_EQ(m->FrameIndex.Offsets[1], 0x100000004ull);
    EXPECT_EQ(m->FrameIndex.Sizes[1], 8u);
    EXPECT_DOUBLE_EQ(m->MinInterval, 0.004);
}

// A load on its own thread, so that a load that waits can be timed out.
struct Attempt {
    const char* path;
    uint32_t frames = 1;
};

DWORD WINAPI LoadOnThread(void* p) {
    auto* attempt = static_cast<Attempt*>(p);
    attempt->frames = FramesOf(LoadMovie(attempt->path));
    return 0;
}

// Only files on disk open as movies: a folder, a device or a named pipe is
// refused at once with the open message, never read from.
// Readers share the file (workers reading ahead or tracing beside the
// viewer's own reads); a writer is kept out while any of them holds it.
TEST_F(LoaderWin, ReadersShareTheFileWritersAreKeptOut) {
    const std::string movie = SmallMovie("m.qmv", 2);
    MovieFile first, second;
    ASSERT_TRUE(first.Open(movie.c_str()));
    ASSERT_TRUE(second.Open(movie.c_str(), true));
    char a[4] = {}, b[4] = {};
    ASSERT_EQ(first.ReadAt(0, a, 4), 4);
    ASSERT_EQ(second.ReadAt(0, b, 4), 4);
    EXPECT_EQ(std::memcmp(a, b, 4), 0);
    HANDLE writer = CreateFileA(movie.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
}

TEST_F(LoaderWin, FolderDeviceAndPipeAreRefusedAtOnce) {
    const std::string folder = dir_ + "folder.qmv";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string pipe = "\\\\.\\pipe\\qmvwin_special_" + std::to_string(GetCurrentProcessId());
    HANDLE server =
        CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    for (const std::string& path : {folder, std::string("NUL"), pipe}) {
        SCOPED_TRACE(path);
        g_messages.clear();
        // On a thread: a reader that waits for the pipe's writer is a failure,
        // not a hung test (closing the server below ends its wait).
        Attempt attempt{path.c_str()};
        HANDLE thread = CreateThread(nullptr, 0, LoadOnThread, &attempt, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        const DWORD waited = WaitForSingleObject(thread, 1000);
        if (waited != WAIT_OBJECT_0) {
            CloseHandle(server);
            server = INVALID_HANDLE_VALUE;
            WaitForSingleObject(thread, INFINITE);
        }
        CloseHandle(thread);
        EXPECT_EQ(waited, WAIT_OBJECT_0) << "the load waited";
        EXPECT_EQ(attempt.frames, 0u);
        EXPECT_EQ(g_messages, std::vector<std::string>{"Can't open file (" + path + ")"});
    }
    if (server != INVALID_HANDLE_VALUE) CloseHandle(server);
    RemoveDirectoryA(folder.c_str());
}

}  // namespace

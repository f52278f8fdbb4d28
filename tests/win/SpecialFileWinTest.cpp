// Only files on disk open as movies: a folder, a device or a named pipe is
// refused at once with the loader's open message, never read from.
#include <cstring>
#include <string>
#include <vector>

#include "WinTestSupport.h"
#include "movie/MovieLoader.h"
#include "movie/UserMessage.h"

namespace {

std::vector<std::string> g_messages;
void Collect(const char* text) {
    g_messages.push_back(text);
}

struct Attempt {
    const char* path;
    uint32_t frames = 1;
};

DWORD WINAPI LoadOnThread(void* p) {
    auto* attempt = static_cast<Attempt*>(p);
    attempt->frames = LoadMovie(attempt->path);
    return 0;
}

class SpecialFileWin : public wintest::ScratchTest {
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
};

TEST_F(SpecialFileWin, FolderDeviceAndPipeAreRefusedAtOnce) {
    const std::string folder = dir_ + "folder.qmv";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string pipe = "\\\\.\\pipe\\qmvwin_special_" + std::to_string(GetCurrentProcessId());
    HANDLE server = CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0,
                                     nullptr);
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

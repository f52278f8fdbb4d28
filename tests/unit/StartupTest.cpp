/*
 * Checks which movie the viewer opens at launch or when the user picks one, and what each attempt
 * leaves in ImageFile, FileLoaded and the message list. The tests write small movies into the
 * fixture's scratch folder and give them different frame counts, so FramesOf tells which file was
 * really loaded. The two open functions part ways on failure: OpenStartupMovie empties ImageFile,
 * while OpenChosenMovie leaves the path of the last movie that opened.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "movie/MovieLoader.h"
#include "shell/Startup.h"

namespace {

using qmvwriter::Bytes;
using testsupport::Messages;

class Startup : public testsupport::MovieTest {
protected:
    // Each frame holds 6 bytes, one for each sample of a 3 x 2 picture at 8 bits, so the payload
    // size agrees with the header.
    std::string Movie(const char* name, uint32_t frames) {
        std::vector<qmvwriter::Frame> records(frames, {0.0, Bytes(6)});
        return Write(name, qmvwriter::BuildMovie(qmvwriter::MakeHeader(3, 2, 8), records));
    }
};

TEST_F(Startup, CommandLineMovieWinsOverRememberedOne) {
    const std::string given = Movie("given.qmv", 2);
    const std::string remembered = Movie("remembered.qmv", 5);
    ViewerSettingsRecord s;
    SharedMovie movie;
    CopyText(s.ImageFile, remembered.c_str());
    // Both files exist and can be read, so only precedence decides: 2 frames means the given
    // movie, 5 the remembered one.
    EXPECT_EQ(OpenStartupMovie(given.c_str(), s, movie), 1);
    EXPECT_EQ(FileLoaded, 1);
    EXPECT_EQ(FramesOf(movie), 2u);
    EXPECT_EQ(std::string(s.ImageFile), given);
}

TEST_F(Startup, RememberedMovieWithoutCommandLine) {
    const std::string remembered = Movie("remembered.qmv", 5);
    ViewerSettingsRecord s;
    SharedMovie movie;
    CopyText(s.ImageFile, remembered.c_str());
    EXPECT_EQ(OpenStartupMovie("", s, movie), 1);
    EXPECT_EQ(FramesOf(movie), 5u);
    EXPECT_EQ(std::string(s.ImageFile), remembered);
}

TEST_F(Startup, FailedLoadForgetsTheRememberedMovie) {
    const std::string remembered = Movie("remembered.qmv", 5);
    // In the first round the remembered movie is readable, yet it is not tried in place of the
    // missing one and its path is dropped all the same.
    for (bool fromCommandLine : {true, false}) {
        ViewerSettingsRecord s;
        SharedMovie movie;
        CopyText(s.ImageFile, fromCommandLine ? remembered.c_str() : Path("gone.qmv").c_str());
        const std::string missing = Path("missing.qmv");
        // The list is shared by both rounds; without this the second would count the first one's
        // message too.
        Messages().clear();
        EXPECT_EQ(OpenStartupMovie(fromCommandLine ? missing.c_str() : "", s, movie), 0);
        EXPECT_EQ(FileLoaded, 0);
        EXPECT_STREQ(s.ImageFile, "");
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0].rfind("Can't open file (", 0), 0u);
    }
}

TEST_F(Startup, NothingToOpen) {
    ViewerSettingsRecord s;
    SharedMovie movie;
    EXPECT_EQ(OpenStartupMovie("", s, movie), 0);
    // The result 0 is the same as for a failed load; only the missing message tells the two apart.
    EXPECT_TRUE(Messages().empty());
}

TEST_F(Startup, ChosenMovie) {
    const std::string first = Movie("first.qmv", 2);
    const std::string second = Movie("second.qmv", 4);
    ViewerSettingsRecord s;
    SharedMovie movie;
    EXPECT_EQ(OpenChosenMovie(first.c_str(), s, movie), 1);
    EXPECT_EQ(std::string(s.ImageFile), first);
    EXPECT_EQ(OpenChosenMovie(second.c_str(), s, movie), 1);
    EXPECT_EQ(FramesOf(movie), 4u);
    EXPECT_EQ(std::string(s.ImageFile), second);
    // A failed open keeps the path of the movie opened before.
    EXPECT_EQ(OpenChosenMovie(Path("missing.qmv").c_str(), s, movie), 0);
    // FileLoaded follows the latest attempt, so the earlier successes do not keep it at 1.
    EXPECT_EQ(FileLoaded, 0);
    EXPECT_EQ(std::string(s.ImageFile), second);

    // A movie whose path does not fit ImageFile could not be read again.
    const std::filesystem::path folder = dir_ / std::string(120, 'a') / std::string(120, 'b');
    // The length is spread over two folder names of 120 characters, since file systems commonly
    // limit a single name to 255.
    std::filesystem::create_directories(folder);
    const std::string deep = (folder / "deep.qmv").string();
    // The file is really there and whole, so the refusal below can only come from the length of
    // its path.
    ASSERT_TRUE(qmvwriter::WriteFile(deep, qmvwriter::BuildMovie(qmvwriter::MakeHeader(3, 2, 8), {{0.0, Bytes(6)}})));
    ASSERT_GT(deep.size(), 255u);
    Messages().clear();
    EXPECT_EQ(OpenChosenMovie(deep.c_str(), s, movie), 0);
    EXPECT_EQ(FileLoaded, 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Can't open file (" + deep + ")"});
    EXPECT_EQ(std::string(s.ImageFile), second);
}

TEST(MainWindowTitle, Texts) {
    EXPECT_EQ(MainWindowTitle(nullptr), "QMV file viewer");
    EXPECT_EQ(MainWindowTitle("C:\\a.qmv"), "DAZuzer - C:\\a.qmv");
    const std::string longPath(300, 'p');
    // The limit of 255 characters applies to the path alone; the prefix comes on top of it.
    EXPECT_EQ(MainWindowTitle(longPath.c_str()), "DAZuzer - " + std::string(255, 'p'));
}

}  // namespace

// Runs the qmvtool program as a user would and checks its output.
#include <gtest/gtest.h>
#include <openjpeg.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "TestSupport.h"
#include "ToolRun.h"
#include "base/Version.h"
#include "movie/MovieLoader.h"

namespace {

using qmvwriter::Bytes;
using qmvwriter::MakeHeader;

using testsupport::ToolRun;

// Runs qmvtool, and once qmvwrite, with real command lines and compares exit status, standard
// output and standard error with the text expected. Most tests build a small movie in the
// fixture's directory, pass its path to Tool and check the ToolRun that comes back. The listing of
// `info` is compared whole, against ExpectedListing. The demonstration movie is checked more
// deeply: it is loaded through LoadMovie, and two of its frames are decoded with OpenJPEG
// directly.
class Qmvtool : public testsupport::MovieTest {
protected:
    ToolRun Tool(const std::string& args) { return testsupport::RunQmvtool(args, dir_.string()); }
    static std::string Slurp(const std::string& path) { return testsupport::Slurp(path); }
};

// Only the compression and the depth vary; the other lines repeat what InfoListsEveryKindOfMovie
// puts into its movies, so the two must change together. A null compression leaves out its line
// altogether, as expected for raw movies.
std::string ExpectedListing(const char* compression, unsigned depth) {
    std::string text =
        "Date\t\t15-Dec-2026\n"
        "Trigger\t\t0.5 s\n"
        "Num frames\t3\n";
    if (compression) text += std::string("File compression\t") + compression + "\n";
    text +=
        "Lens\t\t\n"
        "Filter\t\t\n"
        "View\t\t\n"
        "Camera\t\tcam\n"
        "Num taps\t\t1\n"
        "Pixel depth\t" +
        std::to_string(depth) +
        "\n"
        "Frame size\t5 x 3\n"
        "Left, right pixels\t0, 0 (leftmost=1)\n"
        "Top, bottom pixels\t0, 0 (topmost=1)\n"
        "Gain\t\t0\n"
        "Offset\t\t0\n"
        "Max frame rate\t1000 Hz\n"
        "Exposure\t\t1000 us\n";
    return text;
}

TEST_F(Qmvtool, InfoListsEveryKindOfMovie) {
    struct Case {
        const char* codec;
        uint16_t depth;
        bool jp2File;
    } cases[] = {{"", 8, false},    {"", 12, false},    {"", 16, false},
                 {"JP2", 12, true}, {"JPC", 16, false}, {"JP2", 8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codec) + " depth " + std::to_string(c.depth));
        QmvHeader h = MakeHeader(5, 3, c.depth, c.codec);
        qmvwriter::SetField(h.Date, "15-Dec-2026");
        qmvwriter::SetField(h.Camera, "cam");
        h.Trigger = 0.5f;
        h.NumTaps = 1;
        std::vector<qmvwriter::Frame> frames;
        for (int i = 0; i < 3; ++i) {
            // Each frame is filled with a single value counted down from the largest the depth
            // allows: 255, 254, 253 for 8 bits and 65535, 65534, 65533 for 16.
            std::vector<uint16_t> samples(15, static_cast<uint16_t>((1u << c.depth) - 1 - i));
            // An empty codec name means raw samples. Otherwise jp2File chooses between a JP2 file
            // and a bare code stream, and has to agree with the codec name in the header.
            Bytes payload = c.codec[0] ? qmvwriter::EncodeJpeg2000(samples, 5, 3, c.depth, {.jp2File = c.jp2File})
                                       : qmvwriter::RawPayload(samples, c.depth);
            ASSERT_FALSE(payload.empty());
            // Frames 1 ms apart agree with the 1000 Hz of the expected listing.
            frames.push_back({i * 0.001, payload});
        }
        const std::string path = Write("m.qmv", qmvwriter::BuildMovie(h, frames));
        const ToolRun r = Tool("info " + path);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, ExpectedListing(c.codec[0] ? c.codec : nullptr, c.depth));
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(Qmvtool, InfoReportsRefusals) {
    // The codec name is in lower case, which the loader doesn't take for JP2. The message quotes
    // it as it stands in the header.
    QmvHeader h = MakeHeader(5, 3, 8, "jp2");
    const std::string path = Write("bad.qmv", qmvwriter::BuildMovie(h, {{0, Bytes(15)}}));
    const ToolRun r = Tool("info " + path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Can't read QMV file with (jp2) codec\n");

    const ToolRun missing = Tool("info " + Path("nothing.qmv"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Can't open file (" + Path("nothing.qmv") + ")\n");
}

// A header that declares no frames: the loader refuses it without a word,
// every command that opens a movie says why.
TEST_F(Qmvtool, MovieWithoutFramesIsRefusedWithItsReason) {
    QmvHeader h = MakeHeader(5, 3, 8, "");
    h.NumFrames = 0;
    const std::vector<qmvwriter::Frame> one = {{0.0, Bytes(15, 7)}};
    // With false as its last argument BuildMovie leaves NumFrames at the 0 set above, even when it
    // is handed a frame, as for the second movie.
    const std::string empty = Write("empty.qmv", qmvwriter::BuildMovie(h, {}, false));
    // Records follow, but the header declares none of them.
    const std::string undeclared = Write("undeclared.qmv", qmvwriter::BuildMovie(h, one, false));
    for (const std::string& path : {empty, undeclared}) {
        // Apart from the movie these command lines are valid, with the region and the line inside
        // the 5 x 3 frame, so the refusal can only come from the missing frames.
        for (const std::string& command :
             {"info " + path, "export " + path + " --format bin --out " + dir_.string(),
              "export " + path + " --format tiff --out " + Path("s.tif"), "trace " + path + " --region 0,0,2,2",
              "profile " + path + " --line 0,0,4,2"}) {
            SCOPED_TRACE(command);
            const ToolRun r = Tool(command);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "Can't read '" + path + "': it holds no frames\n");
        }
    }
    // The TIFF export has to refuse before it leaves an output file behind.
    EXPECT_FALSE(std::filesystem::exists(Path("s.tif")));
}

TEST_F(Qmvtool, UsageAndHelp) {
    // A null text means that stream isn't checked. Status 2 stands for a usage error.
    struct Case {
        std::string args;
        int status;
        const char* inOut;  // text expected on stdout
        const char* inErr;  // text expected on stderr
    } cases[] = {
        {"", 2, nullptr, "missing command"},
        {"--help", 0, "usage: qmvtool COMMAND", nullptr},
        {"info --help", 0, "usage: qmvtool info MOVIE", nullptr},
        {"demo --help", 0, "usage: qmvtool demo OUT.qmv", nullptr},
        {"--help", 0, "--version", nullptr},
        {"frobnicate", 2, nullptr, "unknown command 'frobnicate'"},
        {"info --verbose x.qmv", 2, nullptr, "unknown option '--verbose'"},
        {"info", 2, nullptr, "missing argument"},
        {"info a.qmv b.qmv", 2, nullptr, "too many arguments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun r = Tool(c.args);
        EXPECT_EQ(r.status, c.status);
        if (c.inOut) {
            EXPECT_NE(r.out.find(c.inOut), std::string::npos) << r.out;
        }
        if (c.inErr) {
            EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
            // A usage error prints the usage too, on stderr, so that stdout stays free for
            // results.
            EXPECT_NE(r.err.find("usage:"), std::string::npos) << r.err;
        }
    }
}

// qmvwrite, the test movies' writer: --help prints the usage and succeeds,
// a wrong argument is a usage error.
TEST_F(Qmvtool, MovieWriterHelp) {
    struct Case {
        std::string args;
        int status;
        bool usageOnStdout;
    } cases[] = {
        {"--help", 0, true},
        {"-h", 0, true},
        {Path("m.qmv") + " --help", 0, true},  // before anything is written
        {"", 2, false},
        {"--bogus", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string out = Path("out.txt"), err = Path("err.txt");
        // Tool runs only qmvtool, so this program goes through the shell, with its two streams
        // sent to files that each case overwrites.
        const int raw = std::system((std::string(QMVWRITE_PATH) + " " + c.args + " >" + out + " 2>" + err).c_str());
        // std::system returns a wait status, not the exit code. WEXITSTATUS holds only for a
        // normal exit; a run ended by a signal becomes -1, which matches no case.
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status);
        // The usage belongs on exactly one stream: at the very start of stdout when asked for,
        // anywhere in stderr after a mistake, where an error message may come first.
        EXPECT_EQ(Slurp(out).rfind("usage: qmvwrite OUT.qmv", 0) == 0, c.usageOnStdout) << Slurp(out);
        EXPECT_EQ(Slurp(err).find("usage: qmvwrite OUT.qmv") != std::string::npos, !c.usageOnStdout) << Slurp(err);
    }
    // The third case names this file ahead of --help, so help must win over writing the movie.
    EXPECT_FALSE(std::filesystem::exists(Path("m.qmv")));
}

// The version is the project's, the same as the viewer's version resource.
TEST_F(Qmvtool, Version) {
    const ToolRun r = Tool("--version");
    EXPECT_EQ(r.status, 0);
    // QMV_VERSION is a string literal joined to its neighbours at compile time, so the test
    // follows a new version by itself.
    EXPECT_EQ(r.out, "qmvtool " QMV_VERSION "\n");
    EXPECT_EQ(r.err, "");
}

// The demonstration movie loads, has at least 100 JP2 frames at a kHz rate
// and decodes to 12-bit samples that change from frame to frame.
TEST_F(Qmvtool, DemoMovie) {
    const std::string path = Path("demo.qmv");
    const ToolRun r = Tool("demo " + path);
    ASSERT_EQ(r.status, 0) << r.err;
    const SharedMovie movie = LoadMovie(path.c_str());
    // An assertion, since frame 30 is looked up below and must exist.
    ASSERT_GE(FramesOf(movie), 100u);
    EXPECT_EQ(std::string(movie->MovieHeader.Codec, 3), "JP2");
    EXPECT_EQ(movie->MovieHeader.Depth, 12);
    // The interval is in seconds, so its inverse is the highest frame rate in Hz.
    EXPECT_GT(1 / movie->MinInterval, 1000.0);
    EXPECT_GT(movie->FrameIndex.Times[1], movie->FrameIndex.Times[0]);

    std::ifstream in(path, std::ios::binary);
    std::vector<std::vector<int32_t>> decoded;
    for (uint32_t index : {0u, 30u}) {
        Bytes payload(movie->FrameIndex.Sizes[index]);
        // Offsets and Sizes locate the payload alone, past the record's own header. Here it is a
        // complete JP2 file, so once written to a file of its own OpenJPEG can open it.
        in.seekg(static_cast<std::streamoff>(movie->FrameIndex.Offsets[index]));
        in.read(reinterpret_cast<char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
        std::string tmp = Path("frame.jp2");
        qmvwriter::WriteFile(tmp, payload);
        opj_stream_t* stream = opj_stream_create_default_file_stream(tmp.c_str(), OPJ_TRUE);
        opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
        opj_dparameters_t params;
        opj_set_default_decoder_parameters(&params);
        // OpenJPEG needs this order: set up the decoder, read the header, which creates the image,
        // then decode the samples into it.
        ASSERT_TRUE(opj_setup_decoder(codec, &params));
        opj_image_t* image = nullptr;
        ASSERT_TRUE(opj_read_header(stream, codec, &image));
        ASSERT_TRUE(opj_decode(codec, stream, image));
        ASSERT_EQ(image->numcomps, 1u);
        EXPECT_EQ(image->comps[0].prec, 12u);
        EXPECT_EQ(image->comps[0].w, movie->MovieHeader.Width);
        const size_t n = size_t{image->comps[0].w} * image->comps[0].h;
        // The samples are copied because opj_image_destroy below frees the component's data.
        decoded.emplace_back(image->comps[0].data, image->comps[0].data + n);
        // 4095 is the largest 12-bit value. The decoder returns signed 32-bit integers, so
        // negative samples are ruled out as well.
        for (int32_t v : decoded.back()) ASSERT_TRUE(v >= 0 && v <= 4095);
        opj_image_destroy(image);
        opj_destroy_codec(codec);
        opj_stream_destroy(stream);
    }
    // Frames 0 and 30 must differ, or the movie would show a still picture.
    EXPECT_NE(decoded[0], decoded[1]);
}

}  // namespace

// qmvwrite: writes a test movie of a chosen geometry, depth, codec and
// colour mosaic, with every header field set, for tests written in other
// languages than C++ (the Python module's).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qmvwriter/QmvWriter.h"

namespace {

// The defaults and limits named here repeat the initial values and ranges in main, and have to be
// changed together with them.
constexpr const char* kUsage =
    "usage: qmvwrite OUT.qmv [--size WxH] [--depth D] [--codec raw|jp2|jpc]\n"
    "                [--colour C] [--frames N] [--shot S] [--seed N]\n"
    "                [--times T,T,...] [--spot R]\n"
    "\n"
    "Writes a movie of N frames (default 5) of W x H pixels (default 32x24)\n"
    "and D bits (default 12), raw or lossless JPEG-2000, with noise samples\n"
    "from the seed (every frame starts with the values 0 and 2^D - 1), frame\n"
    "times -2 ms + k * 0.5 ms, and every header field set. --times gives the\n"
    "frames' times in seconds instead, one per frame (nan for none), and so\n"
    "their number. --spot R (1 to 100) makes the noise dim (below 2^(D-3))\n"
    "and adds a bright spot of radius R that moves one pixel to the right\n"
    "each frame.\n";

// Returns 2 for main to pass on, which keeps these failures apart from the 1 given when the file
// can't be written.
int Fail(const char* problem) {
    std::fprintf(stderr, "qmvwrite: %s\n\n%s", problem, kUsage);
    return 2;
}

// Accepts a whole decimal number from low to high, both included. On failure value keeps what it
// had. The empty string is refused first, because strtol would read it as 0 and leave end at the
// terminator.
bool Number(const char* text, long low, long high, long& value) {
    if (!text || !*text) return false;
    // strtol sets errno on overflow but never clears it, so an old error would otherwise be taken
    // for a new one.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    value = v;
    return true;
}

// Numbers separated by commas, "nan" among them.
bool Times(const char* text, std::vector<double>& times) {
    if (!text || !*text) return false;
    times.clear();
    for (const char* p = text;;) {
        char* end = nullptr;
        times.push_back(std::strtod(p, &end));
        // When end has not moved there was no number, which refuses "0,,1" and a trailing comma as
        // in "0,1,". The limit on the count matches that of --frames.
        if (end == p || (*end != ',' && *end != '\0') || times.size() > 100000) return false;
        if (*end == '\0') return true;
        p = end + 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* out = nullptr;
    long width = 32, height = 24, depth = 12, colour = 0, frames = 5, shot = 40123, seed = 1;
    std::string codec = "raw";
    std::vector<double> times;
    long spot = 0;  // the spot's radius; 0: none
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Null when the option is the last argument; Number and Times refuse null, and the other
        // branches test for it.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--size") {
            const char* x = value ? std::strchr(value, 'x') : nullptr;
            // Splits at the first x: "64x48" gives "64" from the copied front part and "48" from
            // the rest of the argument.
            ok = x && Number(std::string(value, x).c_str(), 1, 8192, width) && Number(x + 1, 1, 8192, height);
        } else if (arg == "--depth") {
            ok = Number(value, 1, 16, depth);
        } else if (arg == "--codec") {
            codec = value ? value : "";
            ok = codec == "raw" || codec == "jp2" || codec == "jpc";
        } else if (arg == "--colour") {
            ok = Number(value, 0, 65535, colour);
        } else if (arg == "--frames") {
            ok = Number(value, 0, 100000, frames);
        } else if (arg == "--shot") {
            // The lower limit is written as a subtraction because 2147483648 does not fit a 32-bit
            // long.
            ok = Number(value, -2147483647L - 1, 2147483647L, shot);
        } else if (arg == "--times") {
            ok = Times(value, times);
        } else if (arg == "--spot") {
            ok = Number(value, 1, 100, spot);
        } else if (arg == "--seed") {
            ok = Number(value, 0, 2147483647L, seed);
        } else if (arg[0] == '-' || out) {
            return Fail(("unexpected argument '" + arg + "'").c_str());
        } else {
            // The output path has no value after it, so continue skips the extra step past a value
            // at the end of the loop.
            out = argv[i];
            continue;
        }
        if (!ok) return Fail(("bad value for " + arg).c_str());
        ++i;
    }
    if (!out) return Fail("missing OUT.qmv");
    // Times given explicitly override --frames, whichever came first on the command line.
    if (!times.empty()) frames = static_cast<long>(times.size());

    const auto w = static_cast<uint16_t>(width), h = static_cast<uint16_t>(height), d = static_cast<uint16_t>(depth);
    QmvHeader header = qmvwriter::MakeHeader(w, h, d, codec == "jp2" ? "JP2" : codec == "jpc" ? "JPC" : "");
    qmvwriter::SetField(header.Date, "2026-12-16 06:30:00");
    header.Shot = static_cast<int32_t>(shot);
    header.Trigger = -0.125f;
    qmvwriter::SetField(header.Lens, "50 mm f/1.4");
    qmvwriter::SetField(header.Filter, "D-alpha 656 nm");
    qmvwriter::SetField(header.View, "Lower divertor, tangential");
    qmvwriter::SetField(header.Camera, "Test camera 7");
    header.NumTaps = 2;
    header.Colour = static_cast<uint16_t>(colour);
    header.HBin = 2;
    header.Left = 11;
    // With two sensor columns to a pixel, the inclusive range 11 to 10 + 2 * width fits the width:
    // for 32 pixels it is 11 to 74, or 64 columns. At the largest width the value is 16394, which
    // still fits 16 bits.
    header.Right = static_cast<uint16_t>(10 + 2 * width);
    header.VBin = 1;
    header.Top = 5;
    header.Bottom = static_cast<uint16_t>(4 + height);
    header.TapOffset[0] = 100;
    header.TapOffset[1] = 120;
    header.TapGain[0] = 1.5f;
    header.TapGain[1] = 2.25f;
    header.PreExposure = 30;
    header.Exposure = 40;
    header.StrobePos = 7;
    header.BoardTemp = 31.5f;
    header.CcdTemp = 250.25f;

    // The largest sample value: 4095 at depth 12.
    const uint32_t mask = (1u << d) - 1;
    // The added 1 gives seed 0 a state of 1; from a state of 0 the shifts and XORs below would
    // yield nothing but zeros. The state carries on from frame to frame, so frames differ while
    // the same options and seed repeat the same samples.
    uint32_t state = static_cast<uint32_t>(seed) * 2654435761u + 1;
    std::vector<qmvwriter::Frame> movie;
    for (long k = 0; k < frames; ++k) {
        std::vector<uint16_t> samples(static_cast<size_t>(width) * height);
        for (uint16_t& s : samples) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // With a spot the noise keeps three bits fewer, so at depth 12 it stays at or below
            // 511 and the spot stands out.
            s = static_cast<uint16_t>(state & (spot ? mask >> 3 : mask));
        }
        if (spot) {
            // The centre returns to the left edge after width frames, and the loops below clip the
            // spot to the frame.
            const long cx = k % width, cy = height / 2;
            for (long y = std::max(0L, cy - spot); y <= std::min(height - 1, cy + spot); ++y)
                for (long x = std::max(0L, cx - spot); x <= std::min(width - 1, cx + spot); ++x) {
                    const long r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                    // Brightness falls with the squared distance, from mask at the centre to about
                    // three quarters of it at the rim. At depth 12 and radius 2, r2 = 1 gives 4095
                    // - 1023 * 1 / 4 = 3840 and r2 = 4 gives 3072.
                    if (r2 <= spot * spot)
                        samples[static_cast<size_t>(y * width + x)] =
                            static_cast<uint16_t>(mask - (mask >> 2) * r2 / (spot * spot));
                }
        }
        // Set after the spot is drawn, which may cover this corner, so that the two extremes
        // survive. A frame of a single pixel holds only the 0.
        samples[0] = 0;
        if (samples.size() > 1) samples[1] = static_cast<uint16_t>(mask);
        qmvwriter::Frame f;
        // The default times pass through zero at frame 4. The index into times stays in range
        // because frames was set to its size.
        f.time = times.empty() ? -0.002 + 0.0005 * static_cast<double>(k) : times[static_cast<size_t>(k)];
        if (codec == "raw") {
            f.payload = qmvwriter::RawPayload(samples, d);
        } else {
            qmvwriter::Jpeg2000Options options;
            options.jp2File = codec == "jp2";
            f.payload = qmvwriter::EncodeJpeg2000(samples, w, h, d, options);
            if (f.payload.empty()) return Fail("the JPEG-2000 encoder failed");
        }
        movie.push_back(std::move(f));
    }
    // The output file is opened only once all frames are built, so an encoder failure leaves an
    // existing file untouched.
    if (!qmvwriter::WriteFile(out, qmvwriter::BuildMovie(header, movie))) {
        std::fprintf(stderr, "qmvwrite: can't write '%s'\n", out);
        return 1;
    }
    return 0;
}

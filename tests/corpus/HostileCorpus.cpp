/*
 * Builds movies in memory from hand-written JPEG-2000 markers and turns them into files, pipes or
 * folders. A Siz from MakeSiz goes through SizSegment into Codestream, and Jp2File can wrap the
 * result in boxes. HostileMovies puts such payloads into movies and pairs them with the expected
 * outcome; MakeEntry then creates one entry on disk. The size marker and the JP2 header are
 * written from a Siz, so callers pass the same one to both.
 */
#include "HostileCorpus.h"

#include <sys/stat.h>

#include <filesystem>

namespace corpus {

void Put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

void Put32(Bytes& b, uint32_t v) {
    Put16(b, v >> 16);
    Put16(b, v & 0xFFFF);
}

namespace {

void Append(Bytes& b, const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
}

// A box: 32-bit length, four-letter type, contents.
Bytes Box(const char* type, const Bytes& contents) {
    Bytes b;
    // The length counts its own four bytes and the type's four: the 12 bytes of "ftyp" contents
    // give 20.
    Put32(b, static_cast<uint32_t>(8 + contents.size()));
    b.insert(b.end(), type, type + 4);
    Append(b, contents);
    return b;
}

// The coding style, the band count (3 * 5 + 1 = 16) and the packet count (5 + 1 = 6) in Codestream
// all follow from this, and must agree for the stream to decode.
constexpr int kLevels = 5;

}  // namespace

Siz MakeSiz(uint32_t width, uint32_t height, uint16_t depth, uint32_t tileW, uint32_t tileH, uint16_t components) {
    Siz s;
    s.xsiz = width;
    s.ysiz = height;
    s.xt = tileW ? tileW : width;
    s.yt = tileH ? tileH : height;
    s.components = components;
    s.ssiz = static_cast<uint8_t>(depth - 1);
    return s;
}

Bytes SizSegment(const Siz& s) {
    Bytes b;
    Put16(b, 0xFF51);
    // A segment length counts itself but not the marker: 2 + 2 for the capabilities + 8 * 4 for
    // the sizes + 2 for the component count = 38, then 3 bytes per component. One component gives
    // 41, 64 give 230.
    Put16(b, 38 + 3u * s.components);
    Put16(b, 0);  // capabilities
    for (uint32_t v : {s.xsiz, s.ysiz, s.xo, s.yo, s.xt, s.yt, s.xto, s.yto}) Put32(b, v);
    Put16(b, s.components);
    for (uint32_t c = 0; c < s.components; ++c) {
        b.push_back(s.ssiz);
        b.push_back(s.dx);
        b.push_back(s.dy);
    }
    return b;
}

Bytes Codestream(const Siz& siz, bool withTile) {
    Bytes b;
    Put16(b, 0xFF4F);
    Append(b, SizSegment(siz));
    // Coding style: layer-resolution order, one layer, no colour transform,
    // five levels, 64 x 64 code blocks, reversible 5-3 wavelet.
    Put16(b, 0xFF52);
    // The length 0x000C is 12, counting itself. Block sides are stored as the exponent minus 2, so
    // 4 means 2^6 = 64.
    Append(b, {0x00, 0x0C, 0x00, 0x00, 0x00, 0x01, 0x00, kLevels, 0x04, 0x04, 0x00, 0x01});
    // Quantisation: none, two guard bits, one exponent per sub-band.
    Put16(b, 0xFF5C);
    Put16(b, 3 + 3 * kLevels + 1);
    b.push_back(0x40);
    for (int band = 0; band < 3 * kLevels + 1; ++band) b.push_back(10 << 3);
    if (withTile) {
        // One tile part holding one empty packet per resolution.
        constexpr uint32_t kPackets = kLevels + 1;
        Put16(b, 0xFF90);
        Put16(b, 10);
        Put16(b, 0);                  // tile 0
        // 12 bytes of SOT segment, 2 of SOD marker and 6 packets give 20. A wrong sum would put
        // the decoder off the end marker.
        Put32(b, 12 + 2 + kPackets);  // tile-part length from SOT on
        b.push_back(0);               // tile-part 0
        b.push_back(1);               // of 1
        Put16(b, 0xFF93);
        // A packet whose first header bit is 0 is empty, so one zero byte is a whole packet.
        b.insert(b.end(), kPackets, 0x00);
    }
    Put16(b, 0xFFD9);
    return b;
}

Bytes Jp2File(const Bytes& codestream, const Siz& siz) {
    Bytes b = {0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    Append(b, Box("ftyp", {'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '}));
    Bytes ihdr;
    // The image header box stores the height before the width, both without the image offset.
    Put32(ihdr, siz.ysiz - siz.yo);
    Put32(ihdr, siz.xsiz - siz.xo);
    Put16(ihdr, siz.components);
    Append(ihdr, {siz.ssiz, 7, 0, 0});
    Bytes colr = {1, 0, 0};
    Put32(colr, siz.components == 1 ? 17 : 16);  // grey, or sRGB
    Bytes header = Box("ihdr", ihdr);
    Append(header, Box("colr", colr));
    Append(b, Box("jp2h", header));
    Append(b, Box("jp2c", codestream));
    return b;
}

namespace {

// A movie of 8-bit 255 x 257 frames: a lossless frame, the hostile payload,
// another lossless frame. 255 x 257 is the largest count of one-pixel tiles
// a code stream can declare.
Bytes Sandwich(bool jp2, const Bytes& hostile) {
    constexpr uint16_t kW = 255, kH = 257;
    std::vector<uint16_t> samples(size_t{kW} * kH);
    // The remainder stays below 251, so the samples fit 8 bits.
    for (size_t k = 0; k < samples.size(); ++k) samples[k] = static_cast<uint16_t>(k * 7 % 251);
    const Bytes good = qmvwriter::EncodeJpeg2000(samples, kW, kH, 8, {.jp2File = jp2});
    return qmvwriter::BuildMovie(qmvwriter::MakeHeader(kW, kH, 8, jp2 ? "JP2" : "JPC"),
                                 {{0.0, good}, {0.001, hostile}, {0.002, good}});
}

}  // namespace

std::vector<Entry> HostileMovies() {
    std::vector<Entry> corpus;
    // The good frames on both sides must still read, which shows that refusing the middle one does
    // not spoil the movie.
    const std::vector<bool> middleRefused = {true, false, true};

    const Siz tiles = MakeSiz(255, 257, 8, 1, 1);
    corpus.push_back({"many-tiles.qmv", "65,535 one-pixel tiles of one component", EntryKind::File,
                      Sandwich(false, Codestream(tiles, false)), "", middleRefused});
    const Siz components = MakeSiz(255, 257, 8, 1, 1, 64);
    corpus.push_back({"many-components.qmv", "65,535 tiles of 64 components in a JP2 file (gigabytes of tile tables)",
                      EntryKind::File, Sandwich(true, Jp2File(Codestream(components, false), components)), "",
                      middleRefused});
    Bytes cut = Codestream(tiles, false);
    // Cuts inside the tile height, which occupies bytes 28 to 31, while the segment still declares
    // its full 41 bytes.
    cut.resize(30);
    corpus.push_back({"damaged-size-marker.qmv", "a size marker cut short", EntryKind::File, Sandwich(false, cut), "",
                      middleRefused});

    const Siz bomb = MakeSiz(16384, 16384, 8);
    corpus.push_back(
        {"bomb.qmv",
         "an empty code stream that decodes to 16,384 x 16,384 pixels",
         EntryKind::File,
         qmvwriter::BuildMovie(qmvwriter::MakeHeader(16384, 16384, 8, "JPC"), {{0.0, Codestream(bomb, true)}}),
         "Can't read '%s': frames of 16384 x 16384 pixels cannot be shown",
         {}});
    // One such frame would need 65,535 * 65,535 * 2 = 8,589,672,450 bytes, more than 32 bits can
    // count; the payload has 16.
    corpus.push_back({"huge-raw.qmv",
                      "a 314-byte raw movie whose header asks for 65,535 x 65,535 16-bit frames",
                      EntryKind::File,
                      qmvwriter::BuildMovie(qmvwriter::MakeHeader(65535, 65535, 16), {{0.0, Bytes(16, 0x5A)}}),
                      "Can't read '%s': frames of 65535 x 65535 pixels cannot be shown",
                      {}});

    corpus.push_back(
        {"fifo.qmv", "a named pipe (opening it waits for a writer)", EntryKind::Fifo, {}, "Can't open file (%s)", {}});
    corpus.push_back({"folder.qmv", "a folder", EntryKind::Folder, {}, "Can't open file (%s)", {}});
    return corpus;
}

bool MakeEntry(const Entry& entry, const std::string& path) {
    std::error_code ignored;
    // Whatever is at `path` goes first, a folder with all its contents included: mkfifo fails on
    // an existing name, and create_directory returns false for an existing folder.
    std::filesystem::remove_all(path, ignored);
    switch (entry.kind) {
        case EntryKind::File:
            return qmvwriter::WriteFile(path, entry.bytes);
        case EntryKind::Fifo:
            return ::mkfifo(path.c_str(), 0600) == 0;
        case EntryKind::Folder:
            return std::filesystem::create_directory(path, ignored);
    }
    return false;
}

}  // namespace corpus

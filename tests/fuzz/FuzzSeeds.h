// Valid movies that start the fuzzer off in every corner of the movie path:
// raw frames of 1 to 16 bits, both colour mosaics, odd and tiny frame
// sizes, long and short headers, and JPEG-2000 frames made with as many of
// the code stream's features as OpenJPEG's encoder can write (tiles,
// both wavelets, code-block sizes and modes, precincts, the five
// progression orders, packet markers, length markers, tile parts,
// progression changes, a region of interest, image offsets), beside
// high-throughput code streams built by hand. Every frame matches its
// movie's header, so it passes the code stream check and reaches the
// decoder. Made at run time (`qmvseeds DIR`, the unit tests), a few
// kilobytes each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qmvwriter/QmvWriter.h"

namespace seeds {

using qmvwriter::Bytes;

struct Seed {
    std::string name;  // file name in the seed folder
    std::string what;  // what the movie exercises
    Bytes bytes;
    // The samples every frame decodes to, in the raw frame layout's order.
    std::vector<std::vector<uint16_t>> frames;
    // The largest difference a decoded sample may have from `frames` (lossy
    // coding); 0 for exact.
    uint16_t tolerance = 0;
};

std::vector<Seed> FuzzSeeds();

// Where a hand-built code stream keeps its packet headers: in the packets,
// in a packed-packet-header marker of the tile part, or of the main header.
enum class PacketHeaders { InPackets, Ppt, Ppm };

struct HtOptions {
    int levels = 0;  // 0 or 1 decomposition levels
    PacketHeaders headers = PacketHeaders::InPackets;
    // The coding style and quantisation for the component in its own
    // markers (COC, QCC), the main header's (COD, QCD) being decoys.
    bool componentMarkers = false;
};

// A bare high-throughput code stream (HTJ2K) of one component, one tile and
// one layer, whose code blocks each hold a cleanup pass that leaves every
// coefficient zero: it decodes to a flat image of 2^(depth - 1). Each band
// must fit in one 64 x 64 code block.
Bytes HtCodestream(uint16_t width, uint16_t height, uint16_t depth, const HtOptions& options);

}  // namespace seeds

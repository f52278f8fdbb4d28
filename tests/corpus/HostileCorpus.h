// Hostile movies: small files that once cost gigabytes, minutes or a
// blocked thread, each with the outcome the viewer must give instead. The
// files are made here at run time (the unit tests, the fuzzing seeds and
// `qmvcorpus DIR`), so nothing binary lives in the repository.
//
// Beside them, builders of bare JPEG-2000 code streams and JP2 wrappers
// with a chosen size marker, for tests of the code stream check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qmvwriter/QmvWriter.h"

namespace corpus {

using qmvwriter::Bytes;

// Big-endian 16- and 32-bit values appended to `b`, as code streams and
// JP2 boxes store them.
void Put16(Bytes& b, uint32_t v);
void Put32(Bytes& b, uint32_t v);

// The image and tile size a hand-built code stream declares.
struct Siz {
    uint32_t xsiz = 0, ysiz = 0;  // image area ends here
    uint32_t xo = 0, yo = 0;      // image area starts here
    uint32_t xt = 0, yt = 0;      // tile size
    uint32_t xto = 0, yto = 0;    // first tile starts here
    uint16_t components = 1;
    uint8_t ssiz = 7;  // precision - 1, 0x80 for signed samples
    uint8_t dx = 1, dy = 1;
};

// A `width` x `height` image of `depth` bits in tiles of `tileW` x `tileH`
// (0: one tile for the whole image).
Siz MakeSiz(uint32_t width, uint32_t height, uint16_t depth, uint32_t tileW = 0, uint32_t tileH = 0,
            uint16_t components = 1);

// The SIZ marker and segment.
Bytes SizSegment(const Siz& siz);

// A code stream with the given size marker, a reversible coding style of
// five decomposition levels and one layer, and, when `withTile`, one tile
// whose packets are all empty: it decodes to a flat image of any size. The
// tile is meant for a one-tile `siz`.
Bytes Codestream(const Siz& siz, bool withTile);

// A JP2 file around `codestream`: signature, file type, a header box for a
// grey image of the size marker's shape and the code stream box.
Bytes Jp2File(const Bytes& codestream, const Siz& siz);

enum class EntryKind { File, Fifo, Folder };

struct Entry {
    std::string name;   // file name in the corpus folder
    std::string fault;  // what the file does to an unprotected viewer
    EntryKind kind = EntryKind::File;
    Bytes bytes;  // the movie, for kind File
    // The loader's one message, "%s" standing for the path; empty when the
    // movie loads.
    std::string loadMessage;
    // For a movie that loads: which of its frames read.
    std::vector<bool> readable;
};

// Every hostile movie, one or more for each fault.
std::vector<Entry> HostileMovies();

// Makes the entry at `path`: writes the bytes, makes a named pipe or a
// folder. False when it cannot.
bool MakeEntry(const Entry& entry, const std::string& path);

}  // namespace corpus

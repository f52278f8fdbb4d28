/*
 * Builds small movies and keeps, beside the bytes of each, the samples its frames were made from
 * or should decode to. Most seeds go from FuzzSeeds through Raw or Jpeg2000 into Movie, which
 * draws frames with Samples, encodes them and calls BuildMovie. Tuned carries changes to the
 * OpenJPEG parameters into that path. The high-throughput seeds bypass it: HtCodestream writes
 * their code streams marker by marker, and their expected frames are computed directly. No random
 * source or clock is used, so repeated runs ask for the same content.
 */
#include "FuzzSeeds.h"

#include <openjpeg.h>

#include <cstring>
#include <utility>

#include "HostileCorpus.h"

namespace seeds {

namespace {

using corpus::Put16;
using corpus::Put32;
using qmvwriter::Jpeg2000Options;

// Samples of frame `frame`: a slope, a bright square and noise, within
// `depth` bits, so that every bit plane and every sub-band carries data.
std::vector<uint16_t> Samples(uint16_t width, uint16_t height, uint16_t depth, uint32_t frame) {
    const uint32_t top = (1u << depth) - 1;
    std::vector<uint16_t> samples(size_t{width} * height);
    // The start value depends on the frame number alone, so frames differ from each other but are
    // the same in every run. Adding 1 keeps frame 0 from starting at zero.
    uint32_t noise = 0x9E3779B9u * (frame + 1);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            // The divisor scales the ramp to roughly 0 to `top`. The frame term shifts it, so
            // later frames can pass `top` and rely on the clamp below: in a 2 x 2 movie of 8 bits,
            // frame 19 has at (1, 1) the slope (5 + 3 + 133) * 255 / 23 = 1563, stored as 255.
            const uint32_t slope = (x * 5 + y * 3 + frame * 7) * top / (5u * width + 3u * height + 7);
            // In a frame one pixel wide or high the square is empty, because 1 / 2 is 0.
            const bool square = x >= width / 4 && x < width / 2 && y >= height / 4 && y < height / 2;
            // The noise comes from the top byte, as the low bits of such a generator repeat
            // quickly. At 8 bits it adds 0 to 15. The + 1 keeps the divisor from being zero at
            // depths below 5, where top / 16 is 0.
            const uint32_t v = square ? top - slope / 4 : slope + (noise >> 24) % (top / 16 + 1);
            samples[size_t{y} * width + x] = static_cast<uint16_t>(v > top ? top : v);
        }
    }
    return samples;
}

using Encoder = std::function<Bytes(const std::vector<uint16_t>&)>;

// A movie of `count` frames of `header`'s shape, each payload made by
// `encode`, 1 ms apart.
Seed Movie(std::string name, std::string what, const QmvHeader& header, const Encoder& encode, uint32_t count = 2,
           uint16_t tolerance = 0) {
    Seed seed{std::move(name), std::move(what), {}, {}, tolerance};
    std::vector<qmvwriter::Frame> records;
    for (uint32_t i = 0; i < count; ++i) {
        seed.frames.push_back(Samples(header.Width, header.Height, header.Depth, i));
        // The samples just stored are the ones encoded, so seed.frames[i] belongs to record i.
        records.push_back({i * 0.001, encode(seed.frames.back())});
    }
    seed.bytes = qmvwriter::BuildMovie(header, records);
    return seed;
}

Seed Raw(std::string name, std::string what, const QmvHeader& header, uint32_t count = 2) {
    const uint16_t depth = header.Depth;
    return Movie(
        std::move(name), std::move(what), header,
        [depth](const std::vector<uint16_t>& s) { return qmvwriter::RawPayload(s, depth); }, count);
}

// A JPEG-2000 movie: JP2 files when `jp2`, else bare code streams.
Seed Jpeg2000(std::string name, std::string what, uint16_t width, uint16_t height, uint16_t depth, bool jp2,
              Jpeg2000Options options = {}, uint16_t tolerance = 0, uint16_t colour = 0) {
    // Overrides whatever the caller's options said, so the payload kind and the codec written in
    // the header agree.
    options.jp2File = jp2;
    QmvHeader header = qmvwriter::MakeHeader(width, height, depth, jp2 ? "JP2" : "JPC");
    header.Colour = colour;
    return Movie(
        std::move(name), std::move(what), header,
        [=](const std::vector<uint16_t>& s) { return qmvwriter::EncodeJpeg2000(s, width, height, depth, options); }, 2,
        tolerance);
}

Jpeg2000Options Tuned(std::function<void(opj_cparameters_t&, opj_image_t&)> tune, std::vector<std::string> extra = {}) {
    Jpeg2000Options options;
    options.tune = std::move(tune);
    options.extraOptions = std::move(extra);
    return options;
}

// Moves the image area to start at (x0, y0) on the reference grid.
void Offset(opj_image_t& image, uint32_t x0, uint32_t y0) {
    // The far corner moves by the same distance before the near one is overwritten, which keeps
    // the size: a 19 x 10 image at (0, 0) moved to (7, 300) ends at (26, 310). In the other order
    // the difference would be zero and the image would change size.
    image.x1 += x0 - image.x0;
    image.y1 += y0 - image.y0;
    image.x0 = x0;
    image.y0 = y0;
    for (uint32_t c = 0; c < image.numcomps; ++c) {
        // Components take the grid position undivided, which fits components without subsampling.
        image.comps[c].x0 = x0;
        image.comps[c].y0 = y0;
    }
}

// Three resolutions, two layers and precincts of 16, 8 and 8 samples, so
// that the progression order decides the order of many packets.
void LayeredPrecincts(opj_cparameters_t& p, OPJ_PROG_ORDER order) {
    p.numresolution = 3;
    p.tcp_numlayers = 2;
    // Rates are compression ratios: the first layer is held to 4:1, and 0 lifts the limit for the
    // last, so with the reversible wavelet the two layers together lose nothing.
    p.tcp_rates[0] = 4;
    p.tcp_rates[1] = 0;
    // Bit 0x01 switches on explicit precinct sizes; without it the sizes below would have no
    // effect. It is or-ed in so that other style bits survive.
    p.csty |= 0x01;
    p.res_spec = 3;
    const int sizes[] = {16, 8, 8};
    // OpenJPEG takes the sizes from the highest resolution down, so 16 belongs to the full-size
    // one. res_spec above must equal the number of sizes given.
    for (int r = 0; r < 3; ++r) p.prcw_init[r] = p.prch_init[r] = sizes[r];
    p.cblockw_init = p.cblockh_init = 8;
    p.prog_order = order;
}

// A packet-header bit writer with the code stream's bit stuffing (seven
// bits after a 0xFF byte).
class BitWriter {
public:
    void Put(uint32_t value, int bits) {
        // Bits go out from the highest down: Put(2, 3) writes 0, 1, 0.
        for (int i = bits - 1; i >= 0; --i) {
            byte_ = static_cast<uint8_t>(byte_ << 1 | ((value >> i) & 1));
            if (++used_ == room_) Flush();
        }
    }
    // Pads the last byte with zeros.
    Bytes Finish() {
        // A writer that stopped exactly on a byte boundary has nothing to pad. The bytes are moved
        // out, so Finish ends the writer's use.
        if (used_) {
            byte_ = static_cast<uint8_t>(byte_ << (room_ - used_));
            Flush();
        }
        return std::move(out_);
    }

private:
    void Flush() {
        out_.push_back(byte_);
        // After 0xFF the next byte takes seven bits. Its top bit then stays 0, so header data
        // cannot look like a marker.
        room_ = byte_ == 0xFF ? 7 : 8;
        byte_ = 0;
        used_ = 0;
    }
    Bytes out_;
    uint8_t byte_ = 0;
    int used_ = 0, room_ = 8;
};

// A cleanup pass of two bytes: no magnitude-sign bytes, and a MEL segment
// of ones (every quad insignificant) sharing its byte with the 12-bit
// length of the MEL and VLC segments, 2.
const Bytes kEmptyCleanupPass = {0xF2, 0x00};

}  // namespace

// Writes a one-component, one-tile stream whose code blocks are all empty, so it decodes to a flat
// frame. The packet loop assumes exactly one code block in each band: no band may be empty or
// exceed 64 x 64. The packet headers are gathered before any tile data is written, because Ppm
// puts them in the main header and Ppt in the tile part's header.
Bytes HtCodestream(uint16_t width, uint16_t height, uint16_t depth, const HtOptions& options) {
    const int levels = options.levels;
    const corpus::Siz siz = corpus::MakeSiz(width, height, depth);
    Bytes b;
    Put16(b, 0xFF4F);
    Bytes sizSegment = corpus::SizSegment(siz);
    // Bytes 0 to 3 are the marker and the length, so index 4 is the high byte of the 16-bit
    // capabilities field, which becomes 0x4000.
    sizSegment[4] = 0x40;  // Rsiz: high-throughput code blocks
    b.insert(b.end(), sizSegment.begin(), sizSegment.end());
    // Capabilities: Part 15 (Pcap bit 15), its Ccap word left plain.
    Put16(b, 0xFF50);
    Put16(b, 8);
    // Pcap bits are numbered from the top starting at 1, so bit 15 is 1 << (32 - 15) = 0x00020000.
    Put32(b, 0x00020000);
    Put16(b, 0x0000);

    // Coding style: layer-resolution order, one layer, no colour transform;
    // for the component `levels` levels, 64 x 64 code blocks,
    // high-throughput blocks, reversible 5-3 wavelet. The decoy: five
    // levels, 32 x 32 blocks of the ordinary kind.
    const uint8_t style[] = {static_cast<uint8_t>(levels), 0x04, 0x04, 0x40, 0x01};
    const uint8_t decoy[] = {5, 0x03, 0x03, 0x00, 0x01};
    Put16(b, 0xFF52);
    // 2 for the length itself, 5 from `cod` and 5 from the style or decoy.
    Put16(b, 12);
    const uint8_t cod[] = {0x00, 0x00, 0x00, 0x01, 0x00};
    b.insert(b.end(), cod, cod + sizeof cod);
    // With component markers the main segments hold wrong values and the COC and QCC below hold
    // the right ones, so a decoder that ignored the component markers would read the blocks with
    // the wrong style.
    const uint8_t* own = options.componentMarkers ? decoy : style;
    b.insert(b.end(), own, own + 5);
    // Quantisation: none, two guard bits; the exponent of each band is the
    // depth plus its gain (LL 0, HL and LH 1, HH 2). The decoy: six guard
    // bits, exponent 1 for all sixteen bands.
    Bytes quantisation = {0x40, static_cast<uint8_t>(depth << 3)};
    // The exponent sits in the upper five bits of each byte. Depth 8 with one level gives 0x40 for
    // the guard bits, then 0x40, 0x48, 0x48 and 0x50 for LL, HL, LH and HH.
    for (int level = 0; level < levels; ++level)
        for (int gain : {1, 1, 2}) quantisation.push_back(static_cast<uint8_t>((depth + gain) << 3));
    Put16(b, 0xFF5C);
    if (options.componentMarkers) {
        // The 16 bands are those of the decoy's five levels, 3 * 5 + 1.
        Put16(b, 3 + 16);
        b.push_back(0xC0);
        b.insert(b.end(), 16, 1 << 3);
        Put16(b, 0xFF53);  // COC for component 0, no precinct sizes
        // 2 for the length, 1 for the component number, 1 for the style flags and 5 from `style`.
        Put16(b, 9);
        b.push_back(0);
        b.push_back(0);
        b.insert(b.end(), style, style + 5);
        Put16(b, 0xFF5D);  // QCC for component 0
        // One more than the QCD length in the other branch, for the component number. With one
        // level `quantisation` has 5 bytes, so this is 8 and the other 7. Both branches leave the
        // bytes themselves to the shared insert below.
        Put16(b, static_cast<uint32_t>(3 + quantisation.size()));
        b.push_back(0);
    } else {
        Put16(b, static_cast<uint32_t>(2 + quantisation.size()));
    }
    b.insert(b.end(), quantisation.begin(), quantisation.end());

    // One packet per resolution: each band's single code block included
    // for the first time, no missing bit planes, one pass, 2 bytes.
    Bytes headers, bodies;
    // The lowest resolution has one band and the others three. Its header is the 8 bits 1 1 1 0 0
    // 010, or 0xE2; the others have 1 + 3 * 7 = 22 bits, padded to 0xE2 0xC5 0x88.
    for (int r = 0; r <= levels; ++r) {
        BitWriter header;
        header.Put(1, 1);  // packet not empty
        for (int band = 0; band < (r == 0 ? 1 : 3); ++band) {
            header.Put(1, 1);  // inclusion tag tree: in layer 0
            header.Put(1, 1);  // missing bit planes: 0
            header.Put(0, 1);  // one coding pass
            header.Put(0, 1);  // length bits stay 3
            // Three bits hold a length of at most 7, so a longer cleanup pass would need the
            // length bits raised first.
            header.Put(static_cast<uint32_t>(kEmptyCleanupPass.size()), 3);
        }
        const Bytes head = header.Finish();
        // For headers inside packets `to` is `bodies` itself, so the header must be appended
        // before the block data that follows it.
        Bytes& to = options.headers == PacketHeaders::InPackets ? bodies : headers;
        to.insert(to.end(), head.begin(), head.end());
        for (int band = 0; band < (r == 0 ? 1 : 3); ++band)
            bodies.insert(bodies.end(), kEmptyCleanupPass.begin(), kEmptyCleanupPass.end());
    }
    if (options.headers == PacketHeaders::Ppm) {
        Put16(b, 0xFF60);
        // The length counts itself, Zppm and the four bytes of Nppm. With one level `headers` is 1
        // + 3 = 4 bytes, giving 11.
        Put16(b, static_cast<uint32_t>(3 + 4 + headers.size()));
        b.push_back(0);                                   // Zppm
        Put32(b, static_cast<uint32_t>(headers.size()));  // Nppm: the one tile part's
        b.insert(b.end(), headers.begin(), headers.end());
    }
    Bytes tileHeader;
    if (options.headers == PacketHeaders::Ppt) {
        // This segment belongs to the tile part, so unlike Ppm it is counted in the tile-part
        // length. With one level it takes 2 + 2 + 1 + 4 = 9 bytes, and the whole tile part 12 + 9
        // + 2 + 8 = 31.
        Put16(tileHeader, 0xFF61);
        Put16(tileHeader, static_cast<uint32_t>(3 + headers.size()));
        tileHeader.push_back(0);  // Zppt
        tileHeader.insert(tileHeader.end(), headers.begin(), headers.end());
    }
    Put16(b, 0xFF90);
    Put16(b, 10);
    Put16(b, 0);                                                                  // tile 0
    Put32(b, static_cast<uint32_t>(12 + tileHeader.size() + 2 + bodies.size()));  // tile-part length
    b.push_back(0);                                                               // tile-part 0
    b.push_back(1);                                                               // of 1
    b.insert(b.end(), tileHeader.begin(), tileHeader.end());
    Put16(b, 0xFF93);
    b.insert(b.end(), bodies.begin(), bodies.end());
    Put16(b, 0xFFD9);
    return b;
}

// Returns the seeds in a fixed order, raw frames first, then OpenJPEG-encoded ones, then
// high-throughput ones. A new seed needs its own file name, and a nonzero tolerance if its coding
// loses information.
std::vector<Seed> FuzzSeeds() {
    std::vector<Seed> all;
    auto header = [](uint16_t w, uint16_t h, uint16_t depth, uint16_t colour = 0) {
        QmvHeader hd = qmvwriter::MakeHeader(w, h, depth);
        hd.Colour = colour;
        return hd;
    };

    // Raw frames.
    all.push_back(Raw("raw-1bit-3x5.qmv", "raw 1-bit frames of 3 x 5", header(3, 5, 1)));
    all.push_back(Raw("raw-8bit-17x9.qmv", "raw 8-bit frames of 17 x 9", header(17, 9, 8)));
    all.push_back(Raw("raw-12bit-1x1.qmv", "raw 12-bit frames of one pixel", header(1, 1, 12)));
    all.push_back(Raw("raw-16bit-16x8.qmv", "raw 16-bit frames", header(16, 8, 16)));
    all.push_back(Raw("raw-colour1-8bit-16x12.qmv", "raw colour mosaic of the first kind", header(16, 12, 8, 1)));
    all.push_back(
        Raw("raw-colour2-12bit-17x9.qmv", "raw colour mosaic of the second kind, odd size", header(17, 9, 12, 2)));
    all.push_back(
        Raw("raw-colour1-16bit-3x5.qmv", "raw colour mosaic of the first kind, 16-bit, tiny", header(3, 5, 16, 1)));
    {
        // Every text field full to its width (no terminating zero), every
        // camera field set, and a header longer than the record.
        QmvHeader h = header(7, 6, 10);
        h.HeaderSize = 1024;
        qmvwriter::SetField(h.Codec, "        ");
        qmvwriter::SetField(h.Date, std::string(20, 'D'));
        // Written as a subtraction because 2147483648 does not fit an int, so the smallest value
        // has no plain literal.
        h.Shot = -2147483647 - 1;
        h.Trigger = -1.5e-3f;
        qmvwriter::SetField(h.Lens, std::string(24, 'L'));
        qmvwriter::SetField(h.Filter, std::string(24, 'F'));
        qmvwriter::SetField(h.View, std::string(64, 'V'));
        qmvwriter::SetField(h.Camera, std::string(64, 'C'));
        h.NumTaps = 4;
        // The binned area matches the 7 x 6 frame: columns 1 to 14 by 2 give 7, rows 1 to 12 by 2
        // give 6.
        h.HBin = 2;
        h.Left = 1;
        h.Right = 14;
        h.VBin = 2;
        h.Top = 1;
        h.Bottom = 12;
        h.TapOffset[0] = 65535;
        h.TapOffset[1] = 1;
        h.TapGain[0] = 1e30f;
        h.TapGain[1] = -0.5f;
        h.PreExposure = 4294967295u;
        h.Exposure = 125;
        h.StrobePos = 7;
        h.BoardTemp = 45.25f;
        h.CcdTemp = 233.5f;
        all.push_back(Raw("raw-long-header.qmv", "a 1024-byte header, every text field full", h));
    }
    {
        // A header that ends just after the frame geometry: everything from
        // the tap count on reads as zero.
        QmvHeader h = header(5, 4, 8);
        h.HeaderSize = 238;
        all.push_back(Raw("raw-short-header.qmv", "a 238-byte header", h));
    }
    {
        QmvHeader h = header(2, 2, 8);
        h.Codec[0] = static_cast<char>(0x80);
        Seed seed = Raw("raw-times.qmv", "20 frames with times running backwards, an odd codec byte", h, 20);
        // Times 0, 0.002, 0.001, ... : the smallest step is negative.
        for (uint32_t i = 0; i < 20; ++i) {
            // Odd records take i + 1 and even ones after the first i - 1, so the times run 0, 2,
            // 1, 4, 3 ms up to 20 ms for record 19. The seed is patched afterwards because Movie
            // spaces its records evenly.
            const double t = (i % 2 ? i + 1 : i - (i ? 1 : 0)) * 0.001;
            // The time lies 4 bytes into the record, where a double need not be aligned, hence the
            // copy by bytes.
            std::memcpy(seed.bytes.data() + qmvwriter::RecordOffset(seed.bytes, i) + 4, &t, sizeof t);
        }
        all.push_back(std::move(seed));
    }

    // JPEG-2000 frames: depths, sizes and both file kinds.
    all.push_back(Jpeg2000("jpc-53-8bit-17x9.qmv", "code streams, reversible 5-3", 17, 9, 8, false));
    all.push_back(Jpeg2000("jp2-53-12bit-33x20.qmv", "JP2 files, 12-bit", 33, 20, 12, true));
    all.push_back(Jpeg2000("jpc-53-16bit-13x11.qmv", "16-bit code streams", 13, 11, 16, false));
    all.push_back(Jpeg2000("jpc-53-1bit-9x7.qmv", "1-bit code streams", 9, 7, 1, false));
    all.push_back(Jpeg2000("jp2-53-8bit-1x1.qmv", "JP2 files of one pixel", 1, 1, 8, true));
    all.push_back(Jpeg2000("jpc-53-12bit-colour1.qmv", "a colour mosaic of the first kind in code streams", 16, 12, 12,
                           false, {}, 0, 1));
    all.push_back(Jpeg2000("jp2-53-8bit-colour2.qmv", "a colour mosaic of the second kind in JP2 files", 15, 9, 8, true,
                           {}, 0, 2));
    // OpenJPEG counts resolutions, one more than the decomposition levels, so 1 leaves the image
    // untransformed.
    all.push_back(Jpeg2000("jpc-no-levels.qmv", "no wavelet decomposition", 12, 7, 8, false,
                           Tuned([](opj_cparameters_t& p, opj_image_t&) { p.numresolution = 1; })));

    // The irreversible 9-7 wavelet, alone and with rate-limited layers.
    all.push_back(Jpeg2000("jpc-97-12bit-24x16.qmv", "irreversible 9-7", 24, 16, 12, false,
                           Tuned([](opj_cparameters_t& p, opj_image_t&) { p.irreversible = 1; }), 2));
    all.push_back(Jpeg2000("jp2-97-8bit-layers.qmv", "irreversible 9-7 in three layers", 32, 24, 8, true,
                           Tuned([](opj_cparameters_t& p, opj_image_t&) {
                               p.irreversible = 1;
                               p.tcp_numlayers = 3;
                               // Ratios fall from layer to layer, so each adds data, and the final
                               // 0 admits all that remains.
                               p.tcp_rates[0] = 20;
                               p.tcp_rates[1] = 5;
                               p.tcp_rates[2] = 0;
                           }),
                           2));
    all.push_back(Jpeg2000("jpc-53-16bit-layers.qmv", "reversible, four layers", 20, 12, 16, false,
                           Tuned([](opj_cparameters_t& p, opj_image_t&) {
                               p.tcp_numlayers = 4;
                               p.tcp_rates[0] = 40;
                               p.tcp_rates[1] = 10;
                               p.tcp_rates[2] = 3;
                               // The unlimited last layer is what lets this seed keep a tolerance
                               // of 0 despite the tight ratios before it.
                               p.tcp_rates[3] = 0;
                           })));

    // Tiles, tile and image offsets.
    all.push_back(Jpeg2000("jpc-tiles-40x24.qmv", "six tiles of 16 x 16", 40, 24, 8, false,
                           Tuned([](opj_cparameters_t& p, opj_image_t&) {
                               // 40 / 16 and 24 / 16 round up to 3 columns and 2 rows; the last
                               // column and the last row are 8 samples across.
                               p.tile_size_on = OPJ_TRUE;
                               p.cp_tdx = p.cp_tdy = 16;
                               p.numresolution = 3;
                           })));
    all.push_back(Jpeg2000("jpc-offset-12bit.qmv", "an image area starting at (7, 300)", 19, 10, 12, false,
                           Tuned([](opj_cparameters_t&, opj_image_t& image) { Offset(image, 7, 300); })));
    all.push_back(Jpeg2000("jp2-tiles-offset.qmv", "tiles from (2, 1) over an image from (5, 3)", 23, 17, 8, true,
                           Tuned([](opj_cparameters_t& p, opj_image_t& image) {
                               // The image spans x 5 to 28 and y 3 to 20. Tiles of 12 x 10 from
                               // (2, 1) cut it into 3 columns and 2 rows, the first tile covering
                               // 9 x 8 image samples. The tile origin may not lie beyond the image
                               // origin, and the first tile must reach into the image.
                               Offset(image, 5, 3);
                               p.tile_size_on = OPJ_TRUE;
                               p.cp_tx0 = 2;
                               p.cp_ty0 = 1;
                               p.cp_tdx = 12;
                               p.cp_tdy = 10;
                               p.numresolution = 2;
                           })));

    // Code blocks: small and long ones, and every mode switch.
    all.push_back(Jpeg2000("jpc-cblk-4x4.qmv", "4 x 4 code blocks", 21, 13, 10, false,
                           Tuned([](opj_cparameters_t& p, opj_image_t&) { p.cblockw_init = p.cblockh_init = 4; })));
    all.push_back(Jpeg2000("jpc-cblk-64x4.qmv", "64 x 4 code blocks", 30, 14, 8, false,
                           Tuned([](opj_cparameters_t& p, opj_image_t&) {
                               p.cblockw_init = 64;
                               p.cblockh_init = 4;
                           })));
    const std::pair<const char*, int> modes[] = {{"bypass", 0x01}, {"reset", 0x02},   {"restart", 0x04}, {"vsc", 0x08},
                                                 {"erterm", 0x10}, {"segmark", 0x20}, {"all", 0x3F}};
    // Each switch is one bit, and 0x3F sets all six together. The lambda copies the bits, so it
    // does not depend on the loop variable.
    for (const auto& [mode, bits] : modes) {
        all.push_back(Jpeg2000(std::string("jpc-mode-") + mode + ".qmv", std::string("code-block mode switch ") + mode,
                               18, 12, 12, false, Tuned([bits = bits](opj_cparameters_t& p, opj_image_t&) {
                                   p.mode = bits;
                                   p.cblockw_init = p.cblockh_init = 8;
                               })));
    }

    // Precincts and the five progression orders.
    const std::pair<const char*, OPJ_PROG_ORDER> orders[] = {
        {"lrcp", OPJ_LRCP}, {"rlcp", OPJ_RLCP}, {"rpcl", OPJ_RPCL}, {"pcrl", OPJ_PCRL}, {"cprl", OPJ_CPRL}};
    for (const auto& [order, value] : orders) {
        all.push_back(Jpeg2000(
            std::string("jpc-order-") + order + ".qmv", std::string("precincts, two layers, progression ") + order, 36,
            28, 8, false, Tuned([value = value](opj_cparameters_t& p, opj_image_t&) { LayeredPrecincts(p, value); })));
    }
    all.push_back(Jpeg2000("jp2-sop-eph.qmv", "start-of-packet and end-of-packet-header markers", 20, 14, 8, true,
                           Tuned([](opj_cparameters_t& p, opj_image_t&) {
                               LayeredPrecincts(p, OPJ_RPCL);
                               // Adds the two marker bits to the precinct bit LayeredPrecincts
                               // set; a plain assignment would drop the precinct sizes.
                               p.csty |= 0x02 | 0x04;
                           })));
    all.push_back(Jpeg2000("jpc-poc.qmv", "a progression order change", 32, 20, 8, false,
                           Tuned([](opj_cparameters_t& p, opj_image_t&) {
                               LayeredPrecincts(p, OPJ_LRCP);
                               // The first change covers resolutions 0 and 1, the second
                               // resolution 2. End values are exclusive and tiles count from 1.
                               // Together they must cover all three resolutions and both layers,
                               // or packets would be left out.
                               p.numpocs = 2;
                               p.POC[0].tile = 1;
                               p.POC[0].resno0 = 0;
                               p.POC[0].compno0 = 0;
                               p.POC[0].layno1 = 2;
                               p.POC[0].resno1 = 2;
                               p.POC[0].compno1 = 1;
                               p.POC[0].prg1 = OPJ_RLCP;
                               p.POC[1].tile = 1;
                               p.POC[1].resno0 = 2;
                               p.POC[1].compno0 = 0;
                               p.POC[1].layno1 = 2;
                               p.POC[1].resno1 = 3;
                               p.POC[1].compno1 = 1;
                               p.POC[1].prg1 = OPJ_PCRL;
                           })));

    // Length markers and tile parts.
    const std::pair<const char*, char> parts[] = {{"r", 'R'}, {"l", 'L'}, {"c", 'C'}};
    for (const auto& [name, flag] : parts) {
        all.push_back(Jpeg2000(std::string("jpc-plt-tlm-parts-") + name + ".qmv",
                               std::string("packet and tile-part length markers, tile parts split by ") + flag, 32, 20,
                               8, false,
                               Tuned(
                                   [flag = flag](opj_cparameters_t& p, opj_image_t&) {
                                       LayeredPrecincts(p, OPJ_RLCP);
                                       p.tile_size_on = OPJ_TRUE;
                                       // Tiles of 16 x 16 cut the 32 x 20 image into four, so the
                                       // tile parts of several tiles are present.
                                       p.cp_tdx = p.cp_tdy = 16;
                                       p.tp_on = 1;
                                       p.tp_flag = flag;
                                   },
                                   {"PLT=YES", "TLM=YES"})));
    }

    // A region of interest, extra guard bits, a long comment.
    all.push_back(Jpeg2000("jpc-roi.qmv", "a region-of-interest shift", 16, 16, 8, false,
                           Tuned([](opj_cparameters_t& p, opj_image_t&) {
                               p.roi_compno = 0;
                               p.roi_shift = 5;
                           })));
    // The callback changes nothing; the extra option alone makes the difference.
    all.push_back(Jpeg2000("jpc-guard-bits.qmv", "seven guard bits", 14, 9, 12, false,
                           Tuned([](opj_cparameters_t&, opj_image_t&) {}, {"GUARD_BITS=7"})));
    // cp_comment takes a bare pointer, so the text must outlive the encoding; being static, it
    // also needs no capture. Its length is 16 + 600 = 616.
    static const std::string comment = "A long comment: " + std::string(600, 'c');
    all.push_back(
        Jpeg2000("jp2-comment.qmv", "a 616-byte comment marker", 9, 9, 8, true,
                 Tuned([](opj_cparameters_t& p, opj_image_t&) { p.cp_comment = const_cast<char*>(comment.c_str()); })));

    // High-throughput code streams, which OpenJPEG decodes but cannot
    // encode: flat frames through the high-throughput block decoder.
    struct Ht {
        const char* name;
        const char* what;
        uint16_t width, height, depth;
        HtOptions options;
        bool jp2;
    } hts[] = {
        {"jpc-ht-8bit-9x7.qmv", "high-throughput code blocks", 9, 7, 8, {.levels = 1}, false},
        {"jp2-ht-12bit-16x10.qmv", "high-throughput code blocks in JP2 files", 16, 10, 12, {.levels = 1}, true},
        {"jpc-ht-16bit-5x3.qmv", "high-throughput code blocks, no decomposition", 5, 3, 16, {.levels = 0}, false},
        {"jpc-ht-ppt-coc.qmv",
         "packet headers in the tile part's header, component coding style and quantisation",
         12,
         9,
         10,
         {.levels = 1, .headers = PacketHeaders::Ppt, .componentMarkers = true},
         false},
        {"jpc-ht-ppm.qmv",
         "packet headers in the main header",
         7,
         5,
         8,
         {.levels = 1, .headers = PacketHeaders::Ppm},
         false},
    };
    for (const Ht& ht : hts) {
        QmvHeader h = qmvwriter::MakeHeader(ht.width, ht.height, ht.depth, ht.jp2 ? "JP2" : "JPC");
        Bytes frame = HtCodestream(ht.width, ht.height, ht.depth, ht.options);
        // The shape must repeat the one HtCodestream declares, since the JP2 header states width,
        // height and depth again.
        if (ht.jp2) frame = corpus::Jp2File(frame, corpus::MakeSiz(ht.width, ht.height, ht.depth));
        Seed seed{ht.name, ht.what, qmvwriter::BuildMovie(h, {{0.0, frame}, {0.5, frame}}), {}};
        // With all coefficients zero, what remains is the level shift of unsigned samples, half
        // the range: 128 at 8 bits, 2048 at 12. Both records hold the same frame, so the
        // expectation is repeated twice.
        seed.frames.assign(
            2, std::vector<uint16_t>(size_t{ht.width} * ht.height, static_cast<uint16_t>(1u << (ht.depth - 1))));
        all.push_back(std::move(seed));
    }
    return all;
}

}  // namespace seeds

/*
 * Builds whole QMV movies in memory: a header followed by one size-prefixed record per frame.
 * Frame samples become payloads either by plain byte packing or through OpenJPEG, whose stream
 * callbacks write into a growing MemorySink. BuildMovie joins header and payloads, RecordOffset
 * walks the result by the sizes stored in it, and WriteFile puts the bytes on disk. DemoMovie runs
 * the path from computed samples to the finished bytes. An encoder failure shows only as an empty
 * payload, so callers have to test for it.
 */
#include "qmvwriter/QmvWriter.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace qmvwriter {

QmvHeader MakeHeader(uint16_t width, uint16_t height, uint16_t depth, const char* codec) {
    QmvHeader h;
    // Clears the whole struct, because BuildMovie copies it out byte for byte and fields not set
    // here must read as zero.
    std::memset(&h, 0, sizeof h);
    // Copies the three letters without a terminator.
    std::memcpy(h.FileId, "QMV", 3);
    h.HeaderSize = kQmvHeaderBytes;
    SetField(h.Codec, codec ? codec : "");
    h.Width = width;
    h.Height = height;
    h.Depth = depth;
    return h;
}

Bytes RawPayload(const std::vector<uint16_t>& samples, uint16_t depth) {
    Bytes out;
    // Two bytes per sample is the upper bound; depths up to 8 use half of it.
    out.reserve(samples.size() * 2);
    for (uint16_t s : samples) {
        out.push_back(static_cast<uint8_t>(s));
        // The low byte goes first: 0x0ABC at depth 12 is stored as BC 0A. At depth 8 or less the
        // high byte is dropped, so samples must already fit.
        if (depth > 8) out.push_back(static_cast<uint8_t>(s >> 8));
    }
    return out;
}

namespace {

// An OpenJPEG output stream into memory. JP2 boxes are patched by seeking
// back, so writes may overwrite what is already there.
struct MemorySink {
    Bytes data;
    // The next write position, which lies before the end of data after a seek back. The size of
    // data marks the furthest point reached.
    size_t pos = 0;
};

// Grows the buffer only when the write passes its end. With 100 bytes held and pos 20, writing 4
// bytes replaces bytes 20 to 23, leaves the size at 100 and moves pos to 24.
OPJ_SIZE_T SinkWrite(void* buffer, OPJ_SIZE_T n, void* user) {
    auto* s = static_cast<MemorySink*>(user);
    if (s->data.size() < s->pos + n) s->data.resize(s->pos + n);
    std::memcpy(s->data.data() + s->pos, buffer, n);
    s->pos += n;
    return n;
}

OPJ_OFF_T SinkSkip(OPJ_OFF_T n, void* user) {
    auto* s = static_cast<MemorySink*>(user);
    // A skip back past the start is refused with -1, OpenJPEG's failure value, and leaves pos
    // alone: from pos 10, -4 leads to 6 but -12 fails.
    if (n < 0 && static_cast<size_t>(-n) > s->pos) return -1;
    s->pos = static_cast<size_t>(static_cast<OPJ_OFF_T>(s->pos) + n);
    // A skip past the end fills the gap with zeros, so pos never exceeds the size of data.
    if (s->data.size() < s->pos) s->data.resize(s->pos);
    return n;
}

// Takes an absolute position, unlike SinkSkip, and extends the buffer with zeros in the same way.
OPJ_BOOL SinkSeek(OPJ_OFF_T at, void* user) {
    auto* s = static_cast<MemorySink*>(user);
    if (at < 0) return OPJ_FALSE;
    s->pos = static_cast<size_t>(at);
    if (s->data.size() < s->pos) s->data.resize(s->pos);
    return OPJ_TRUE;
}

// These deleters let unique_ptr free OpenJPEG's objects on every early return of EncodeJpeg2000.
struct CodecCloser {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct ImageCloser {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
struct StreamCloser {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};

// Counts resolutions by halving the shorter side, up to 6, so that small frames are not split
// further than their size allows. For 32 x 24 the sides 24, 12, 6 and 3 each add one to the
// initial 1, giving 5; 256 x 192 stops at the limit of 6.
int Resolutions(uint16_t width, uint16_t height) {
    int levels = 1;
    for (unsigned side = std::min(width, height); side >= 2 && levels < 6; side /= 2) ++levels;
    return levels;
}

}  // namespace

Bytes EncodeJpeg2000(const std::vector<uint16_t>& samples, uint16_t width, uint16_t height, uint16_t depth,
                     const Jpeg2000Options& options) {
    const int precision = options.precision ? options.precision : depth;
    const int count = std::max(1, options.components);
    std::vector<opj_image_cmptparm_t> params(count);
    for (auto& p : params) {
        std::memset(&p, 0, sizeof p);
        p.dx = p.dy = 1;
        p.w = width;
        p.h = height;
        p.prec = static_cast<OPJ_UINT32>(precision);
        p.sgnd = options.isSigned ? 1 : 0;
    }
    std::unique_ptr<opj_image_t, ImageCloser> image(opj_image_create(static_cast<OPJ_UINT32>(count), params.data(),
                                                                     count == 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY));
    if (!image) return {};
    image->x0 = image->y0 = 0;
    image->x1 = width;
    image->y1 = height;
    const size_t n = size_t{width} * height;
    for (int c = 0; c < count; ++c) {
        OPJ_INT32* data = image->comps[c].data;
        for (size_t k = 0; k < n; ++k) {
            // Missing samples are encoded as 0, and surplus ones are ignored.
            const uint16_t s = k < samples.size() ? samples[k] : 0;
            // A signed component keeps the bit pattern: the top bit of the
            // precision is the sign.
            int32_t v = s;
            // At precision 12, 0xFFF becomes 4095 - 4096 = -1 and 0x800 becomes -2048, while 0x7FF
            // stays 2047.
            if (options.isSigned && precision < 32 && (s >> (precision - 1)) & 1) v = int32_t(s) - (1 << precision);
            data[k] = v;
        }
    }

    opj_cparameters_t cp;
    opj_set_default_encoder_parameters(&cp);
    cp.tcp_numlayers = 1;
    cp.tcp_rates[0] = 0;  // lossless
    cp.cp_disto_alloc = 1;
    // Selects the reversible wavelet transform, without which the coding could not be lossless.
    cp.irreversible = 0;
    cp.numresolution = Resolutions(width, height);
    cp.tcp_mct = 0;
    // Runs after the defaults, so its changes win, and before opj_setup_encoder, which reads them.
    if (options.tune) options.tune(cp, *image);

    std::unique_ptr<opj_codec_t, CodecCloser> codec(
        opj_create_compress(options.jp2File ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!codec || !opj_setup_encoder(codec.get(), &cp, image.get())) return {};
    if (!options.extraOptions.empty()) {
        // The pointers borrow the strings in options, and OpenJPEG needs the null at the end to
        // find the length of the list. Extra options are accepted only between set-up and the
        // start of compression.
        std::vector<const char*> extra;
        for (const std::string& option : options.extraOptions) extra.push_back(option.c_str());
        extra.push_back(nullptr);
        if (!opj_encoder_set_extra_options(codec.get(), extra.data())) return {};
    }

    MemorySink sink;
    // Declared after sink, so the stream is destroyed first, while the sink it points to still
    // exists.
    std::unique_ptr<opj_stream_t, StreamCloser> stream(opj_stream_create(1 << 16, OPJ_FALSE));
    if (!stream) return {};
    opj_stream_set_user_data(stream.get(), &sink, nullptr);
    opj_stream_set_write_function(stream.get(), SinkWrite);
    opj_stream_set_skip_function(stream.get(), SinkSkip);
    opj_stream_set_seek_function(stream.get(), SinkSeek);

    // The three steps must run in this order, and the first failure stops the rest. The sink is
    // complete only after opj_end_compress.
    if (!opj_start_compress(codec.get(), image.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
        !opj_end_compress(codec.get(), stream.get()))
        return {};
    // A member is not moved implicitly on return, so std::move saves a copy of the buffer.
    return std::move(sink.data);
}

// The header is taken by value, so setting NumFrames leaves the caller's copy unchanged.
Bytes BuildMovie(QmvHeader header, const std::vector<Frame>& frames, bool setNumFrames) {
    if (setNumFrames) header.NumFrames = static_cast<uint32_t>(frames.size());
    Bytes out(header.HeaderSize, 0);
    // A HeaderSize smaller than the struct cuts the header short, and 0 leaves it out.
    if (!out.empty()) std::memcpy(out.data(), &header, std::min<size_t>(out.size(), sizeof header));
    for (const Frame& f : frames) {
        QmvRecordHeader r;
        // The size covers the record header as well as the payload, which lets RecordOffset step
        // from record to record by adding it.
        r.RecordSize = static_cast<uint32_t>(kQmvRecordHeaderBytes + f.payload.size());
        r.Time = f.time;
        const auto* p = reinterpret_cast<const uint8_t*>(&r);
        out.insert(out.end(), p, p + sizeof r);
        out.insert(out.end(), f.payload.begin(), f.payload.end());
    }
    return out;
}

// Relies on RecordSize being the first field of each record. The movie must hold a full header and
// index must not exceed the number of records; an index equal to that number gives the end of the
// movie.
uint64_t RecordOffset(const Bytes& movie, uint32_t index) {
    QmvHeader h;
    std::memcpy(&h, movie.data(), sizeof h);
    uint64_t pos = h.HeaderSize;
    for (uint32_t i = 0; i < index; ++i) {
        uint32_t size;
        std::memcpy(&size, movie.data() + pos, sizeof size);
        pos += size;
    }
    return pos;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed whatever the write returned, and the result of closing counts because
    // buffered data may fail to reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

Bytes DemoMovie(uint32_t frames, uint16_t width, uint16_t height) {
    constexpr uint16_t kDepth = 12;
    constexpr double kInterval = 0.0005;  // 2 kHz
    QmvHeader h = MakeHeader(width, height, kDepth, "JP2");
    SetField(h.Date, "15-Dec-2026 11:00:00");
    h.Shot = 4711;
    h.Trigger = -0.005f;
    SetField(h.Lens, "50 mm f/1.4");
    SetField(h.Filter, "H-alpha 656 nm");
    SetField(h.View, "Demonstration: tangential view of a pulsing plasma");
    SetField(h.Camera, "Demo camera 12-bit");
    h.NumTaps = 2;
    h.HBin = 1;
    h.Left = 1;
    h.Right = width;
    h.VBin = 1;
    h.Top = 1;
    h.Bottom = height;
    h.TapOffset[0] = 100;
    h.TapOffset[1] = 102;
    h.TapGain[0] = 1.0f;
    h.TapGain[1] = 1.02f;
    h.Exposure = 400;
    h.BoardTemp = 31.5f;
    h.CcdTemp = 253.0f;

    std::vector<Frame> out(frames);
    // One buffer serves all frames, since each frame overwrites every pixel.
    std::vector<uint16_t> samples(size_t{width} * height);
    const double pi = std::acos(-1.0);
    for (uint32_t i = 0; i < frames; ++i) {
        // The phase makes one full turn over the movie, so the blob, ring and phase-driven ripple
        // would be back at their start at i = frames.
        const double phase = 2 * pi * i / frames;
        // A bright blob circling the centre, a ring that breathes, and faint
        // fixed-pattern ripples, on a dark background with an offset.
        const double cx = width * (0.5 + 0.28 * std::cos(phase));
        // The doubled phase bends the blob's path into a figure of eight. At frame 30 of 120 the
        // phase is pi/2, which puts the blob at the centre, (128, 96) by default.
        const double cy = height * (0.5 + 0.28 * std::sin(2 * phase));
        const double ring = std::min(width, height) * (0.25 + 0.08 * std::sin(3 * phase));
        for (uint16_t y = 0; y < height; ++y) {
            for (uint16_t x = 0; x < width; ++x) {
                const double dx = x - cx, dy = y - cy;
                const double blob = 3000 * std::exp(-(dx * dx + dy * dy) / (2 * 14.0 * 14.0));
                const double rx = x - width / 2.0, ry = y - height / 2.0;
                const double rd = std::sqrt(rx * rx + ry * ry) - ring;
                const double halo = 1200 * std::exp(-rd * rd / (2 * 5.0 * 5.0));
                const double ripple = 60 * std::sin(x * 0.3 + phase) * std::cos(y * 0.2);
                const double v = 180 + blob + halo + ripple + ((x * 7 + y * 13 + i * 5) % 23);
                // The terms can add up to 180 + 3000 + 1200 + 60 + 22 = 4462, above the 12-bit
                // maximum, hence the clamp.
                samples[size_t{y} * width + x] = static_cast<uint16_t>(std::clamp(v, 0.0, 4095.0));
            }
        }
        out[i].time = i * kInterval;
        out[i].payload = EncodeJpeg2000(samples, width, height, kDepth);
    }
    return BuildMovie(h, out);
}

}  // namespace qmvwriter

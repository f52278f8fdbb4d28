#include "movie/Jpeg2000Decoder.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/FrameProfile.h"
#include "base/WorkerPool.h"

namespace {

// A read-only OpenJPEG stream over a payload in memory; nothing is copied.
struct MemorySource {
    const uint8_t* data;
    OPJ_SIZE_T size;
    OPJ_SIZE_T pos;
};

OPJ_SIZE_T SourceRead(void* buffer, OPJ_SIZE_T n, void* user) {
    auto* s = static_cast<MemorySource*>(user);
    if (s->pos >= s->size) return static_cast<OPJ_SIZE_T>(-1);  // end of stream
    n = std::min(n, s->size - s->pos);
    std::memcpy(buffer, s->data + s->pos, n);
    s->pos += n;
    return n;
}

OPJ_OFF_T SourceSkip(OPJ_OFF_T n, void* user) {
    auto* s = static_cast<MemorySource*>(user);
    if (n < 0) {
        const OPJ_SIZE_T back = std::min(static_cast<OPJ_SIZE_T>(-n), s->pos);
        s->pos -= back;
        return -static_cast<OPJ_OFF_T>(back);
    }
    const OPJ_SIZE_T ahead = std::min(static_cast<OPJ_SIZE_T>(n), s->size - s->pos);
    s->pos += ahead;
    return static_cast<OPJ_OFF_T>(ahead);
}

OPJ_BOOL SourceSeek(OPJ_OFF_T at, void* user) {
    auto* s = static_cast<MemorySource*>(user);
    if (at < 0 || static_cast<OPJ_SIZE_T>(at) > s->size) return OPJ_FALSE;
    s->pos = static_cast<OPJ_SIZE_T>(at);
    return OPJ_TRUE;
}

struct CodecCloser {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamCloser {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageCloser {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

// Threads for decoding one frame when the caller leaves it open: every core.
int CoreCount() {
    static const int cores = static_cast<int>(DefaultWorkerCount());
    return cores;
}

// Copies component 0 into the raw frame layout, each sample masked to the
// precision (bit patterns, never sign-extended). The caller has checked the
// component against the frame shape.
void CopyDecodedSamples(const opj_image_comp_t& comp, uint8_t* dest) {
    const uint32_t precision = comp.prec;
    const uint32_t mask = precision >= 32 ? 0xFFFFFFFFu : (1u << precision) - 1u;
    const size_t count = size_t{comp.w} * comp.h;
    const OPJ_INT32* samples = comp.data;
    if (precision <= 8) {
        for (size_t k = 0; k < count; ++k) dest[k] = static_cast<uint8_t>(static_cast<uint32_t>(samples[k]) & mask);
    } else {
        for (size_t k = 0; k < count; ++k) {
            const uint32_t s = static_cast<uint32_t>(samples[k]) & mask;
            dest[2 * k] = static_cast<uint8_t>(s);
            dest[2 * k + 1] = static_cast<uint8_t>(s >> 8);
        }
    }
}

// Silences OpenJPEG's warnings and notes.
void Quiet(const char*, void*) {}

// Keeps the decoder's first error, without the line end it carries, as the
// reason a damaged frame is refused.
void KeepFirstError(const char* message, void* user) {
    auto* first = static_cast<std::string*>(user);
    if (!first->empty() || !message) return;
    *first = message;
    while (!first->empty() && (first->back() == '\n' || first->back() == ' ' || first->back() == '\r'))
        first->pop_back();
}

// Says why a frame is refused, when the caller asked.
bool Refuse(std::string* reason, std::string text) {
    if (reason) *reason = std::move(text);
    return false;
}

CodestreamSize SizeOf(const opj_image_t& image) {
    CodestreamSize size;
    size.components = static_cast<uint16_t>(image.numcomps > 0xFFFF ? 0xFFFF : image.numcomps);
    size.tiles = 1;
    if (image.numcomps >= 1 && image.comps) {
        const opj_image_comp_t& c = image.comps[0];
        size.width = c.w;
        size.height = c.h;
        size.precision = static_cast<uint16_t>(c.prec > 0xFFFF ? 0xFFFF : c.prec);
        size.subsampleX = static_cast<uint8_t>(c.dx);
        size.subsampleY = static_cast<uint8_t>(c.dy);
    }
    return size;
}

}  // namespace

int DecoderFormatFor(CodecKind kind) {
    return kind == CodecKind::Jpc ? OPJ_CODEC_J2K : OPJ_CODEC_JP2;
}

int ViewerDecoderThreads(uint32_t width, uint32_t height) {
    return uint64_t{width} * height < kThreadedDecodePixels ? 1 : 0;
}

namespace {

// Decodes the payload into `dest`: the whole image, or only `area` of it
// (packed rows of the area's width) when `area` is given. On a refusal
// `reason`, when given, says why.
bool Decode(int decoderFormat, const uint8_t* data, uint32_t size, const FrameShape& shape, const FrameRect* area,
            uint8_t* dest, int threads, std::string* reason) {
    PhaseTimer setup(FramePhase::DecoderSetup);
    if (std::string refusal = CodestreamRefusal(data, size, decoderFormat == OPJ_CODEC_JP2, shape); !refusal.empty())
        return Refuse(reason, std::move(refusal));
    if (area && (area->Empty() || area->x >= shape.width || area->y >= shape.height ||
                 area->width > shape.width - area->x || area->height > shape.height - area->y))
        return Refuse(reason, "the area asked for lies outside the frame");
    const char* const noMemory = "there is not enough memory to decode it";
    MemorySource source{data, size, 0};
    std::unique_ptr<opj_stream_t, StreamCloser> stream(opj_stream_create(64 * 1024, OPJ_TRUE));
    if (!stream) return Refuse(reason, noMemory);
    opj_stream_set_user_data(stream.get(), &source, nullptr);
    opj_stream_set_user_data_length(stream.get(), size);
    opj_stream_set_read_function(stream.get(), SourceRead);
    opj_stream_set_skip_function(stream.get(), SourceSkip);
    opj_stream_set_seek_function(stream.get(), SourceSeek);

    std::unique_ptr<opj_codec_t, CodecCloser> codec(
        opj_create_decompress(static_cast<OPJ_CODEC_FORMAT>(decoderFormat)));
    if (!codec) return Refuse(reason, noMemory);
    std::string decoderError;
    opj_set_error_handler(codec.get(), KeepFirstError, &decoderError);
    opj_set_warning_handler(codec.get(), Quiet, nullptr);
    opj_set_info_handler(codec.get(), Quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    // The decoder's own words, when it has any, after the common ones.
    auto damaged = [&] {
        return Refuse(reason, decoderError.empty() ? std::string(kDamagedJpeg2000)
                                                   : std::string(kDamagedJpeg2000) + " (" + decoderError + ")");
    };
    if (!opj_setup_decoder(codec.get(), &parameters)) return damaged();
    if (threads <= 0) threads = CoreCount();
    if (threads > 1) opj_codec_set_threads(codec.get(), threads);

    opj_image_t* raw = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &raw)) return damaged();
    std::unique_ptr<opj_image_t, ImageCloser> image(raw);
    // Check what the header promises before decoding, and the image again
    // afterwards: only an image of exactly the frame's shape (or the area's
    // size) is copied.
    auto mismatch = [&](const opj_image_t& im, const FrameShape& expected) {
        std::string why = CodestreamMismatch(SizeOf(im), expected);
        if (why.empty() && (im.comps[0].prec < 1 || im.comps[0].prec > 16)) why = kDamagedJpeg2000;
        return why;
    };
    if (std::string why = mismatch(*image, shape); !why.empty()) return Refuse(reason, std::move(why));
    // The area in the code stream's reference grid, which starts at the
    // image's offset. Only the tiles and code blocks that meet it are
    // decoded.
    if (area && !opj_set_decode_area(codec.get(), image.get(), static_cast<OPJ_INT32>(image->x0 + area->x),
                                     static_cast<OPJ_INT32>(image->y0 + area->y),
                                     static_cast<OPJ_INT32>(image->x0 + area->x + area->width),
                                     static_cast<OPJ_INT32>(image->y0 + area->y + area->height)))
        return damaged();
    setup.Stop();
    PhaseTimer decoding(FramePhase::Decode);
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return damaged();
    FrameShape decoded = shape;
    if (area) {
        decoded.width = static_cast<uint16_t>(area->width);
        decoded.height = static_cast<uint16_t>(area->height);
    }
    if (std::string why = mismatch(*image, decoded); !why.empty()) return Refuse(reason, std::move(why));
    if (!image->comps[0].data || image->comps[0].factor != 0) return damaged();
    CopyDecodedSamples(image->comps[0], dest);
    decoding.Stop();
    // Destroying the decoder (and its threads) is set-up cost as well.
    PhaseTimer teardown(FramePhase::DecoderSetup);
    image.reset();
    codec.reset();
    stream.reset();
    return true;
}

}  // namespace

bool DecodeJpeg2000Frame(int decoderFormat, const uint8_t* data, uint32_t size, const FrameShape& shape, uint8_t* dest,
                         int threads, std::string* reason) {
    return Decode(decoderFormat, data, size, shape, nullptr, dest, threads, reason);
}

bool DecodeJpeg2000Area(int decoderFormat, const uint8_t* data, uint32_t size, const FrameShape& shape,
                        const FrameRect& area, uint8_t* dest, int threads, std::string* reason) {
    return Decode(decoderFormat, data, size, shape, &area, dest, threads, reason);
}

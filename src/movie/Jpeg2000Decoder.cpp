#include "movie/Jpeg2000Decoder.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

#include "base/FrameProfile.h"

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
    static const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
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

// Silences OpenJPEG's messages: a damaged frame is refused, not reported.
void Quiet(const char*, void*) {}

}  // namespace

int DecoderFormatFor(CodecKind kind) {
    return kind == CodecKind::Jpc ? OPJ_CODEC_J2K : OPJ_CODEC_JP2;
}

int ViewerDecoderThreads(uint32_t width, uint32_t height) {
    return uint64_t{width} * height < kThreadedDecodePixels ? 1 : 0;
}

bool DecodeJpeg2000Frame(int decoderFormat, const uint8_t* data, uint32_t size, const FrameShape& shape, uint8_t* dest,
                         int threads) {
    PhaseTimer setup(FramePhase::DecoderSetup);
    if (!CodestreamFitsFrame(data, size, decoderFormat == OPJ_CODEC_JP2, shape)) return false;
    MemorySource source{data, size, 0};
    std::unique_ptr<opj_stream_t, StreamCloser> stream(opj_stream_create(64 * 1024, OPJ_TRUE));
    if (!stream) return false;
    opj_stream_set_user_data(stream.get(), &source, nullptr);
    opj_stream_set_user_data_length(stream.get(), size);
    opj_stream_set_read_function(stream.get(), SourceRead);
    opj_stream_set_skip_function(stream.get(), SourceSkip);
    opj_stream_set_seek_function(stream.get(), SourceSeek);

    std::unique_ptr<opj_codec_t, CodecCloser> codec(
        opj_create_decompress(static_cast<OPJ_CODEC_FORMAT>(decoderFormat)));
    if (!codec) return false;
    opj_set_error_handler(codec.get(), Quiet, nullptr);
    opj_set_warning_handler(codec.get(), Quiet, nullptr);
    opj_set_info_handler(codec.get(), Quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters)) return false;
    if (threads <= 0) threads = CoreCount();
    if (threads > 1) opj_codec_set_threads(codec.get(), threads);

    opj_image_t* raw = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &raw)) return false;
    std::unique_ptr<opj_image_t, ImageCloser> image(raw);
    // Check what the header promises before decoding the whole image, and
    // again afterwards: only an image of exactly the frame's shape is copied.
    auto fits = [&](const opj_image_t& im) {
        if (im.numcomps != 1 || !im.comps) return false;
        const opj_image_comp_t& c = im.comps[0];
        return c.w == shape.width && c.h == shape.height && c.prec == shape.depth && c.prec >= 1 && c.prec <= 16;
    };
    if (!fits(*image)) return false;
    setup.Stop();
    PhaseTimer decoding(FramePhase::Decode);
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return false;
    if (!fits(*image) || !image->comps[0].data || image->comps[0].factor != 0) return false;
    CopyDecodedSamples(image->comps[0], dest);
    decoding.Stop();
    // Destroying the decoder (and its threads) is set-up cost as well.
    PhaseTimer teardown(FramePhase::DecoderSetup);
    image.reset();
    codec.reset();
    stream.reset();
    return true;
}

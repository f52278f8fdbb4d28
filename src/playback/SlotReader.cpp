#include "playback/SlotReader.h"

#include "base/GrowBuffer.h"
#include "movie/FrameReader.h"
#include "playback/FrameMapping.h"
#include "playback/MovieViewer.h"

bool ReservePayload(MovieViewer& viewer, uint32_t size) {
    return GrowBuffer(viewer.Payload, viewer.PayloadSize, size);
}

namespace {

bool Fail(FrameFault* fault, const char* reason) {
    if (fault) *fault = {true, reason};
    return false;
}

}  // namespace

bool ReadFrame(MovieViewer& viewer, uint32_t index, int slot, FrameFault* fault) {
    if (slot < 0 || slot > 1 || !viewer.Raw[slot]) return Fail(fault, "no memory is set aside for frames");
    const QmvMovie& movie = viewer.Movie();
    if (index >= movie.FrameCount()) return Fail(fault, "the movie has no such frame");
    const FrameCodec codec{viewer.Codec, viewer.DecoderFormat, viewer.DecoderThreads};
    if (!ReadRawFrame(movie, index, codec, viewer.Payload, viewer.PayloadSize, viewer.Raw[slot],
                      fault))
        return false;
    // Mapping fails only for want of a display image, whatever the frame.
    if (MapFrame(viewer, slot)) return true;
    return Fail(fault, "no display image could be made");
}

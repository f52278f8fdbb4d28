/*
 * Fills one slot of the viewer in two stages: a frame of the loaded movie is read and decoded into
 * Raw[slot], then mapped for display, and the first stage to fail ends the call with its reason.
 */
#include "playback/SlotReader.h"

#include "base/GrowBuffer.h"
#include "movie/FrameReader.h"
#include "playback/FrameMapping.h"
#include "playback/MovieViewer.h"

bool ReservePayload(MovieViewer& viewer, uint32_t size) {
    return GrowBuffer(viewer.Payload, viewer.PayloadSize, size);
}

namespace {

bool Fail(FrameFault* fault, FrameFaultKind kind) {
    if (fault) *fault = kind;
    return false;
}

}  // namespace

bool ReadFrame(MovieViewer& viewer, uint32_t index, int slot, FrameFault* fault) {
    if (slot < 0 || slot > 1 || !viewer.Raw[slot]) return Fail(fault, FrameFaultKind::NoFrameBuffer);
    const QmvMovie& movie = viewer.Movie();
    if (index >= movie.FrameCount()) return Fail(fault, FrameFaultKind::NoSuchFrame);
    const FrameCodec codec{viewer.Codec, viewer.DecoderFormat, viewer.DecoderThreads};
    // `fault` is handed down, so the reason for a failure here is left to ReadRawFrame and is not
    // overwritten.
    if (!ReadRawFrame(movie, index, codec, viewer.Payload, viewer.PayloadSize, viewer.Raw[slot],
                      fault))
        return false;
    // Mapping fails only for want of a display image, whatever the frame.
    if (MapFrame(viewer, slot)) return true;
    return Fail(fault, FrameFaultKind::NoDisplayImage);
}

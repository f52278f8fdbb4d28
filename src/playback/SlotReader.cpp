#include "playback/SlotReader.h"

#include "base/GrowBuffer.h"
#include "base/Settings.h"
#include "movie/FrameReader.h"
#include "movie/MovieLoader.h"
#include "playback/FrameMapping.h"
#include "playback/MovieViewer.h"

bool ReservePayload(MovieViewer& viewer, uint32_t size) {
    return GrowBuffer(viewer.Payload, viewer.PayloadSize, size);
}

bool ReadFrame(MovieViewer& viewer, uint32_t index, int slot) {
    if (slot < 0 || slot > 1 || !viewer.Raw[slot] || index >= MovieHeader.NumFrames) return false;
    const FrameCodec codec{viewer.Codec, viewer.DecoderFormat, viewer.DecoderThreads};
    if (!ReadRawFrame(ViewerSettings.ImageFile, index, codec, viewer.Payload, viewer.PayloadSize, viewer.Raw[slot]))
        return false;
    return MapFrame(viewer, slot);
}

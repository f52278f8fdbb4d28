#include "movie/FrameReader.h"

#include "display/FrameMapping.h"
#include "movie/GrowBuffer.h"
#include "movie/Jpeg2000Decoder.h"
#include "movie/MovieFile.h"
#include "movie/MovieLoader.h"
#include "playback/MovieViewer.h"
#include "shell/Settings.h"

bool ReservePayload(MovieViewer& viewer, uint32_t size) {
    return GrowBuffer(viewer.Payload, viewer.PayloadSize, size);
}

namespace {

// Reads the frame's payload into Raw[slot], decoded when compressed.
bool ReadRaw(MovieViewer& viewer, uint32_t index, uint8_t* raw) {
    if (!FileIsReadable(ViewerSettings.ImageFile)) return false;
    MovieFile file;
    if (!file.Open(ViewerSettings.ImageFile, true)) return false;
    const uint64_t offset = FrameIndex.Offsets[index];
    const uint32_t size = FrameIndex.Sizes[index];
    // The whole payload must be there, as when the movie was loaded: a file
    // cut short since then has lost the frame, even where a frame's worth of
    // bytes is still left.
    if (!LiesWithinFile(offset, size, file.Size())) return false;

    if (viewer.Codec == CodecKind::Raw) {
        // A payload shorter than a frame cannot fill it; the bytes after a
        // frame's worth in a longer one are not pixels of this frame.
        if (size < FrameBytes) return false;
        return file.ReadAt(offset, raw, FrameBytes) == FrameBytes;
    }

    // A compressed payload may be larger than a raw frame (small frames,
    // noise); the buffer grows for it.
    if (!ReservePayload(viewer, size)) return false;
    if (file.ReadAt(offset, viewer.Payload.get(), size) != size) return false;
    file.Close();
    const FrameShape shape{MovieHeader.Width, MovieHeader.Height, MovieHeader.Depth};
    return DecodeJpeg2000Frame(viewer.DecoderFormat, viewer.Payload.get(), size, shape, raw);
}

}  // namespace

bool ReadFrame(MovieViewer& viewer, uint32_t index, int slot) {
    if (slot < 0 || slot > 1 || !viewer.Raw[slot] || index >= MovieHeader.NumFrames) return false;
    if (!ReadRaw(viewer, index, viewer.Raw[slot])) return false;
    return MapFrame(viewer, slot);
}

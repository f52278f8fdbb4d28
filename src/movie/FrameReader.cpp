#include "movie/FrameReader.h"

#include "display/FrameMapping.h"
#include "movie/GrowBuffer.h"
#include "movie/Jpeg2000Decoder.h"
#include "movie/MovieFile.h"
#include "movie/MovieLoader.h"
#include "playback/FrameProfile.h"
#include "playback/MovieViewer.h"
#include "shell/Settings.h"

bool ReservePayload(MovieViewer& viewer, uint32_t size) {
    return GrowBuffer(viewer.Payload, viewer.PayloadSize, size);
}

namespace {

// Fills `fault`, when given, and fails.
bool Fail(FrameFault* fault, bool wholeMovie, std::string reason) {
    if (fault) {
        fault->WholeMovie = wholeMovie;
        fault->Reason = std::move(reason);
    }
    return false;
}

bool FileLost(FrameFault* fault, const char* reason) {
    return Fail(fault, true, reason);
}

}  // namespace

bool ReadRawFrame(uint32_t index, const FrameCodec& codec, std::unique_ptr<uint8_t[]>& payload, uint32_t& payloadSize,
                  uint8_t* raw, FrameFault* fault) {
    PhaseTimer reading(FramePhase::FileRead);
    if (index >= MovieHeader.NumFrames) return Fail(fault, true, "the movie has no such frame");
    if (!FileIsReadable(ViewerSettings.ImageFile)) return FileLost(fault, "the movie's file cannot be read any more");
    MovieFile file;
    if (!file.Open(ViewerSettings.ImageFile, true)) return FileLost(fault, "the movie's file cannot be opened any more");
    const uint64_t offset = FrameIndex.Offsets[index];
    const uint32_t size = FrameIndex.Sizes[index];
    // The whole payload must be there, as when the movie was loaded: a file
    // cut short since then has lost the frame, even where a frame's worth of
    // bytes is still left.
    if (!LiesWithinFile(offset, size, file.Size()))
        return FileLost(fault, "the movie's file has been cut short since it was opened");

    if (codec.Kind == CodecKind::Raw) {
        // A payload shorter than a frame cannot fill it; the bytes after a
        // frame's worth in a longer one are not pixels of this frame.
        if (size < FrameBytes)
            return Fail(fault, false,
                        "its record holds " + std::to_string(size) + " bytes, a frame needs " + std::to_string(FrameBytes));
        if (file.ReadAt(offset, raw, FrameBytes) != FrameBytes)
            return FileLost(fault, "the movie's file cannot be read any more");
        return true;
    }

    // A compressed payload may be larger than a raw frame (small frames,
    // noise); the buffer grows for it.
    if (!GrowBuffer(payload, payloadSize, size))
        return Fail(fault, false, "there is not enough memory for its " + std::to_string(size) + " bytes");
    if (file.ReadAt(offset, payload.get(), size) != size)
        return FileLost(fault, "the movie's file cannot be read any more");
    file.Close();
    reading.Stop();
    const FrameShape shape{MovieHeader.Width, MovieHeader.Height, MovieHeader.Depth};
    std::string reason;
    if (DecodeJpeg2000Frame(codec.DecoderFormat, payload.get(), size, shape, raw, codec.Threads, &reason)) return true;
    return Fail(fault, false, std::move(reason));
}

bool ReadFrame(MovieViewer& viewer, uint32_t index, int slot, FrameFault* fault) {
    if (slot < 0 || slot > 1 || !viewer.Raw[slot]) return Fail(fault, true, "no memory is set aside for frames");
    const FrameCodec codec{viewer.Codec, viewer.DecoderFormat, viewer.DecoderThreads};
    if (!ReadRawFrame(index, codec, viewer.Payload, viewer.PayloadSize, viewer.Raw[slot], fault)) return false;
    // Mapping fails only for want of a display image, whatever the frame.
    if (MapFrame(viewer, slot)) return true;
    return Fail(fault, true, "no display image could be made");
}

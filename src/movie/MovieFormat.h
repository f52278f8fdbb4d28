// The QMV file layout: the fixed header and the record header that
// precedes every frame. Both are packed little-endian structures; the
// program only runs on little-endian hosts, so they are read as they lie.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "QMV records are read in place and need a little-endian host");

#pragma pack(push, 1)

// The first 286 bytes of a movie file. Text fields are zero-padded and may
// fill their whole width without a terminating zero.
struct QmvHeader {
    char FileId[8];       // "QMV" in the first three bytes
    uint32_t HeaderSize;  // whole header, also the offset of the first record
    char Codec[8];        // "JP2", "JPC" or (first byte <= 32) uncompressed
    char Date[20];
    int32_t Shot;
    float Trigger;
    char Lens[24];
    char Filter[24];
    char View[64];
    uint32_t NumFrames;
    char Camera[64];
    uint16_t Width;
    uint16_t Height;
    uint16_t Depth;
    uint8_t Unused[4];
    uint16_t NumTaps;
    uint16_t Colour;
    uint16_t HBin;
    uint16_t Left;
    uint16_t Right;
    uint16_t VBin;
    uint16_t Top;
    uint16_t Bottom;
    uint16_t TapOffset[2];
    float TapGain[2];
    uint32_t PreExposure;
    uint32_t Exposure;
    uint32_t StrobePos;
    float BoardTemp;
    float CcdTemp;
};

// The 12 bytes at the start of every frame record.
struct QmvRecordHeader {
    uint32_t RecordSize;  // whole record including these 12 bytes
    double Time;          // seconds
};

#pragma pack(pop)

inline constexpr uint32_t kQmvHeaderBytes = 286;
inline constexpr uint32_t kQmvIdBytes = 12;
inline constexpr uint32_t kQmvRecordHeaderBytes = 12;

static_assert(sizeof(QmvHeader) == kQmvHeaderBytes);
static_assert(sizeof(QmvRecordHeader) == kQmvRecordHeaderBytes);
static_assert(offsetof(QmvHeader, NumFrames) == 160);
static_assert(offsetof(QmvHeader, Width) == 228);
static_assert(offsetof(QmvHeader, NumTaps) == 238);
static_assert(offsetof(QmvHeader, TapGain) == 258);
static_assert(offsetof(QmvHeader, CcdTemp) == 282);

// Codec kinds as the frame reader distinguishes them.
enum class CodecKind : int { Raw = 0, Jp2 = 1, Jpc = 2 };

// Applies the codec rule to the 8-byte Codec field. Returns false for a
// codec the viewer cannot read.
bool ClassifyCodec(const char (&codec)[8], CodecKind& kind);

// True when the first byte of Codec, read as a signed 8-bit number, is at
// most 32: the payloads are uncompressed pixels.
inline bool CodecIsRaw(const char (&codec)[8]) {
    return static_cast<int8_t>(codec[0]) <= 32;
}

// Bytes of one sample of a frame `depth` (1 to 16) bits deep: one up to 8
// bits, else two, least significant byte first.
inline constexpr uint32_t BytesPerSample(unsigned depth) {
    return depth <= 8 ? 1u : 2u;
}

// True when the frames of a movie of colour kind `colour` (the header's
// Colour) are colour mosaics, shown as 24-bit images: 1 (four columns) or
// 2 (Bayer). Other kinds are shown as grey or false-colour images.
inline constexpr bool ShowsColourImage(unsigned colour) {
    return colour == 1 || colour == 2;
}

// Length of a fixed-width text field up to its first zero byte.
template <size_t N>
inline int FieldLength(const char (&field)[N]) {
    size_t n = 0;
    while (n < N && field[n] != '\0') ++n;
    return static_cast<int>(n);
}

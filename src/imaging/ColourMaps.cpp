#include "imaging/ColourMaps.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "imaging/BitmapInfo.h"

namespace {

using Palette = std::array<uint8_t, kColourMapBytes>;

constexpr void SetEntry(Palette& p, int i, int red, int green, int blue) {
    p[4 * i] = static_cast<uint8_t>(blue);
    p[4 * i + 1] = static_cast<uint8_t>(green);
    p[4 * i + 2] = static_cast<uint8_t>(red);
    p[4 * i + 3] = 0;
}

constexpr Palette MakeGrey() {
    Palette p{};
    for (int i = 0; i < 256; ++i) SetEntry(p, i, i, i, i);
    return p;
}

// Black, red, green, blue, violet, white: each primary reached in steps of
// 4 over 64 entries. Past blue, red climbs 4, 8, 12 and then jumps to 32 at
// entry 196; the jump belongs to the palette and is kept.
constexpr Palette MakeEnergy() {
    Palette p{};
    for (int i = 0; i <= 63; ++i) SetEntry(p, i, 4 * i, 0, 0);
    SetEntry(p, 64, 255, 0, 0);
    for (int i = 65; i <= 127; ++i) SetEntry(p, i, 256 - 4 * (i - 64), 4 * (i - 64), 0);
    SetEntry(p, 128, 0, 255, 0);
    for (int i = 129; i <= 191; ++i) SetEntry(p, i, 0, 256 - 4 * (i - 128), 4 * (i - 128));
    SetEntry(p, 192, 0, 0, 255);
    for (int i = 193; i <= 195; ++i) SetEntry(p, i, 4 * (i - 192), 0, 255);
    for (int i = 196; i <= 251; ++i) SetEntry(p, i, 4 * (i - 188), 0, 255);
    SetEntry(p, 252, 255, 0, 255);
    SetEntry(p, 253, 255, 85, 255);
    SetEntry(p, 254, 255, 170, 255);
    SetEntry(p, 255, 255, 255, 255);
    return p;
}

struct Anchor {
    int entry, red, green, blue;
};

// Black through teal, violet, red and orange to white.
constexpr Anchor kDuvAnchors[] = {
    {0, 0, 0, 0},      {41, 0, 123, 94},  {83, 125, 0, 190},  {86, 132, 0, 196},
    {127, 255, 0, 69}, {149, 255, 59, 0}, {170, 255, 123, 0}, {255, 255, 255, 255},
};

// The value a fraction (i - a) / (b - a) of the way from x to y, rounded to
// nearest with halves up; x and y are 0..255.
constexpr int Between(int x, int y, int i, int a, int b) {
    const int num = x * (b - i) + y * (i - a);
    return (2 * num + (b - a)) / (2 * (b - a));
}

// The anchor rows exactly, each component linear in between.
constexpr Palette MakeDuv() {
    Palette p{};
    for (size_t k = 0; k + 1 < std::size(kDuvAnchors); ++k) {
        const Anchor& a = kDuvAnchors[k];
        const Anchor& b = kDuvAnchors[k + 1];
        for (int i = a.entry; i <= b.entry; ++i)
            SetEntry(p, i, Between(a.red, b.red, i, a.entry, b.entry), Between(a.green, b.green, i, a.entry, b.entry),
                     Between(a.blue, b.blue, i, a.entry, b.entry));
    }
    return p;
}

constexpr Palette kGrey = MakeGrey();
constexpr Palette kEnergy = MakeEnergy();
constexpr Palette kDuv = MakeDuv();

}  // namespace

const uint8_t* PaletteBytes(int resourceId) {
    switch (resourceId) {
        case kGreyColourMap:
            return kGrey.data();
        case kEnergyColourMap:
            return kEnergy.data();
        case kDuvColourMap:
            return kDuv.data();
        default:
            return nullptr;
    }
}

int ChooseColourMap(bool fileLoaded, uint16_t colour, int32_t colMap) {
    if (fileLoaded && colour != 0) return kGreyColourMap;
    if (colMap == 1) return kEnergyColourMap;
    if (colMap == 2) return kDuvColourMap;
    return kGreyColourMap;
}

void LoadColourMap(bool fileLoaded, uint16_t colour, int32_t colMap) {
    std::memcpy(MappedInfo.colours, PaletteBytes(ChooseColourMap(fileLoaded, colour, colMap)), kColourMapBytes);
}

std::string ColourMapResourceScript() {
    std::string rc =
        "// The viewer's three palettes as resources of type COLMAP, 1024 bytes\n"
        "// each: 256 entries, one 32-bit number 0x00RRGGBB per entry, which is\n"
        "// stored least significant byte first as blue, green, red, 0.\n"
        "//\n"
        "// Generated from the tables in src/imaging/ColourMaps.cpp; do not edit.\n"
        "// Regenerate with: cmake --build build/native --target colmap-rc\n";
    // Each palette under the name its id has in the resource-id header.
    struct Named {
        int id;
        const char* name;
    };
#define QMV_NAMED(id) \
    Named {           \
        id, #id       \
    }
    const Named palettes[] = {QMV_NAMED(IDR_GREY_COLMAP), QMV_NAMED(IDR_ENERGY_COLMAP), QMV_NAMED(IDR_DUV_COLMAP)};
#undef QMV_NAMED
    for (const Named& palette : palettes) {
        const uint8_t* p = PaletteBytes(palette.id);
        char line[40];
        std::snprintf(line, sizeof line, "\n%s COLMAP\nBEGIN\n", palette.name);
        rc += line;
        for (int i = 0; i < 256; ++i) {
            const unsigned value = p[4 * i] | p[4 * i + 1] << 8 | p[4 * i + 2] << 16 | unsigned{p[4 * i + 3]} << 24;
            std::snprintf(line, sizeof line, "%s0x%08XL%s", i % 8 == 0 ? "    " : " ", value,
                          i == 255     ? "\n"
                          : i % 8 == 7 ? ",\n"
                                       : ",");
            rc += line;
        }
        rc += "END\n";
    }
    return rc;
}

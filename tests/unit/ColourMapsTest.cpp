// The three built-in palettes, the rule that picks one, and the resource
// script that carries them in the Windows build.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/BitmapInfo.h"
#include "imaging/ColourMaps.h"

namespace {

// Checks palettes as raw bytes, four to an entry, read back as red, green and blue and held
// against fixed values, formulas or straight lines between anchors. Other tests check which
// palette a combination of inputs selects and that loading it changes just the colour table of the
// shared MappedInfo. The last ones compare the generated resource script with the committed copy,
// then parse it back into bytes and match those with the same palettes, so the tables and the
// script cannot drift apart.
struct Colour {
    int red, green, blue;
};

// The bytes of an entry run blue, green, red and a fourth that is left out here, so red is at
// offset 2. Nothing is checked: the id must have a palette and i must lie in 0 to 255.
Colour Entry(int id, int i) {
    const uint8_t* p = PaletteBytes(id);
    return {p[4 * i + 2], p[4 * i + 1], p[4 * i]};
}

const int kIds[] = {kGreyColourMap, kEnergyColourMap, kDuvColourMap};

// The null check comes before Entry, which reads through the pointer. OR-ing the components gives
// 0 only if all three are 0; AND-ing them gives 255 only if each has all eight bits set.
TEST(ColourMaps, BlackToWhiteAndFourthByteZero) {
    for (int id : kIds) {
        SCOPED_TRACE("palette " + std::to_string(id));
        const uint8_t* p = PaletteBytes(id);
        ASSERT_NE(p, nullptr);
        const Colour black = Entry(id, 0), white = Entry(id, 255);
        EXPECT_EQ(black.red | black.green | black.blue, 0);
        EXPECT_EQ(white.red & white.green & white.blue, 255);
        for (int i = 0; i < 256; ++i) EXPECT_EQ(p[4 * i + 3], 0) << "entry " << i;
    }
    // An id without a palette must give a null pointer, not a fallback palette.
    for (int id : {0, 99, 103, -100}) EXPECT_EQ(PaletteBytes(id), nullptr) << id;
}

TEST(ColourMaps, GreyScale) {
    for (int i = 0; i < 256; ++i) {
        const Colour c = Entry(kGreyColourMap, i);
        EXPECT_TRUE(c.red == i && c.green == i && c.blue == i) << "entry " << i;
    }
}

// Every entry of the Energy palette against its rule, one row per run of
// entries.
TEST(ColourMaps, EnergyFollowsItsRule) {
    // Each run covers first to last, both included. The single-entry rows stand where a
    // neighbouring formula would not give the wanted colour: at entry 64, for example, 4 * i would
    // be 256, which no byte can hold, so the row says 255.
    struct Run {
        int first, last;
        std::function<Colour(int)> colour;
    } runs[] = {
        {0, 63,
         [](int i) {
             return Colour{4 * i, 0, 0};
         }},
        {64, 64,
         [](int) {
             return Colour{255, 0, 0};
         }},
        {65, 127,
         [](int i) {
             // Red falls as green rises, their sum staying 256: entry 65 is 252, 4, 0 and entry
             // 127 is 4, 252, 0.
             return Colour{256 - 4 * (i - 64), 4 * (i - 64), 0};
         }},
        {128, 128,
         [](int) {
             return Colour{0, 255, 0};
         }},
        {129, 191,
         [](int i) {
             return Colour{0, 256 - 4 * (i - 128), 4 * (i - 128)};
         }},
        {192, 192,
         [](int) {
             return Colour{0, 0, 255};
         }},
        {193, 195,
         [](int i) {
             return Colour{4 * (i - 192), 0, 255};
         }},
        {196, 251,
         [](int i) {
             // The offset is 188 here, not 192 as in the run before, so red starts at 4 * 8 = 32
             // and ends at 4 * 63 = 252.
             return Colour{4 * (i - 188), 0, 255};
         }},
        {252, 252,
         [](int) {
             return Colour{255, 0, 255};
         }},
        {253, 253,
         [](int) {
             return Colour{255, 85, 255};
         }},
        {254, 254,
         [](int) {
             return Colour{255, 170, 255};
         }},
        {255, 255,
         [](int) {
             return Colour{255, 255, 255};
         }},
    };
    int covered = 0;
    for (const Run& run : runs) {
        for (int i = run.first; i <= run.last; ++i, ++covered) {
            const Colour want = run.colour(i), got = Entry(kEnergyColourMap, i);
            EXPECT_TRUE(got.red == want.red && got.green == want.green && got.blue == want.blue)
                << "entry " << i << ": " << got.red << "," << got.green << "," << got.blue << " expected " << want.red
                << "," << want.green << "," << want.blue;
        }
    }
    // The run lengths must add up to the whole palette; a row dropped from the list would
    // otherwise leave its entries untested without any failure.
    EXPECT_EQ(covered, 256);
    // The jump in red between entries 195 and 196.
    EXPECT_EQ(Entry(kEnergyColourMap, 195).red, 12);
    EXPECT_EQ(Entry(kEnergyColourMap, 196).red, 32);
    EXPECT_EQ(Entry(kEnergyColourMap, 251).red, 252);
}

// The anchor rows exactly; every entry in between within 4 of the straight
// line between its two anchors, in each component.
TEST(ColourMaps, VirazOzovovuAnchorsAndLinearRuns) {
    struct Anchor {
        int entry;
        Colour colour;
    } anchors[] = {
        {0, {0, 0, 0}},      {41, {0, 123, 94}},  {83, {125, 0, 190}},  {86, {132, 0, 196}},
        {127, {255, 0, 69}}, {149, {255, 59, 0}}, {170, {255, 123, 0}}, {255, {255, 255, 255}},
    };
    for (const Anchor& a : anchors) {
        const Colour got = Entry(kDuvColourMap, a.entry);
        EXPECT_TRUE(got.red == a.colour.red && got.green == a.colour.green && got.blue == a.colour.blue)
            << "anchor " << a.entry;
    }
    for (size_t k = 0; k + 1 < std::size(anchors); ++k) {
        const Anchor &a = anchors[k], &b = anchors[k + 1];
        // Both ends are left out, as the loop above has already compared the anchors exactly.
        for (int i = a.entry + 1; i < b.entry; ++i) {
            // The cast keeps the division from truncating to 0. Entry 20 between anchors 0 and 41
            // has f = 20 / 41, so green should be near 123 * f = 60 and may lie from 56 to 64.
            const double f = double(i - a.entry) / (b.entry - a.entry);
            const Colour got = Entry(kDuvColourMap, i);
            EXPECT_LE(std::abs(got.red - (a.colour.red + f * (b.colour.red - a.colour.red))), 4.0) << i;
            EXPECT_LE(std::abs(got.green - (a.colour.green + f * (b.colour.green - a.colour.green))), 4.0) << i;
            EXPECT_LE(std::abs(got.blue - (a.colour.blue + f * (b.colour.blue - a.colour.blue))), 4.0) << i;
        }
    }
}

// With a movie loaded, any colour other than 0 forces grey whatever colMap says. Otherwise 1 and 2
// pick their palettes, and the other values tried, negative ones included, fall back to grey.
TEST(ColourMaps, ChoiceRule) {
    struct Case {
        bool fileLoaded;
        uint16_t colour;
        int32_t colMap;
        int expected;
    } cases[] = {
        {false, 0, 0, kGreyColourMap},
        {false, 0, 1, kEnergyColourMap},
        {false, 0, 2, kDuvColourMap},
        {false, 0, 3, kGreyColourMap},
        {false, 0, -1, kGreyColourMap},
        {false, 0, 4, kGreyColourMap},
        {true, 0, 1, kEnergyColourMap},
        {true, 0, 2, kDuvColourMap},
        {true, 0, 3, kGreyColourMap},
        {true, 1, 1, kGreyColourMap},
        {true, 2, 2, kGreyColourMap},
        {true, 3, 2, kGreyColourMap},
        {true, 65535, 1, kGreyColourMap},
        // Without a loaded movie the colour field of the last header is not consulted.
        {false, 1, 1, kEnergyColourMap},
        {false, 3, 2, kDuvColourMap},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseColourMap(c.fileLoaded, c.colour, c.colMap), c.expected)
            << c.fileLoaded << " " << c.colour << " " << c.colMap;
}

// LoadColourMap writes the colour table and nothing else of MappedInfo.
TEST(ColourMaps, LoadCopiesIntoMappedInfo) {
    InitBitmapInfos();
    SizeBitmapInfos(10, 7);
    // Copied after the infos are initialised and sized, so that any later difference comes from
    // LoadColourMap.
    const BitmapInfoHeader header = MappedInfo.header;
    struct Case {
        bool fileLoaded;
        uint16_t colour;
        int32_t colMap;
        int id;
    } cases[] = {{false, 0, 2, kDuvColourMap}, {true, 0, 1, kEnergyColourMap}, {true, 2, 1, kGreyColourMap}};
    for (const Case& c : cases) {
        // Wipes out the palette of the previous case, so a load that wrote nothing or stopped
        // early could not pass on leftover bytes.
        std::memset(MappedInfo.colours, 0x5A, sizeof MappedInfo.colours);
        LoadColourMap(c.fileLoaded, c.colour, c.colMap);
        EXPECT_EQ(std::memcmp(MappedInfo.colours, PaletteBytes(c.id), kColourMapBytes), 0) << c.id;
        EXPECT_EQ(std::memcmp(&MappedInfo.header, &header, sizeof header), 0);
    }
}

std::string CommittedScript() {
    // Binary mode keeps the line endings as stored, which makes the comparison exact to the byte.
    // If the file cannot be opened the result is an empty string.
    std::ifstream in(std::string(QMV_SOURCE_DIR) + "/resources/colmap.rc", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The committed resource script is what the tables generate.
TEST(ColourMaps, ResourceScriptIsUpToDate) {
    EXPECT_TRUE(CommittedScript() == ColourMapResourceScript())
        << "resources/colmap.rc differs from the palette tables in src/imaging/ColourMaps.cpp.\n"
           "Regenerate it with: cmake --build build/native --target colmap-rc";
}

// The numbers the resource-id header defines, read as the resource
// compiler reads them.
std::map<std::string, int> ResourceIdDefines() {
    std::ifstream in(std::string(QMV_SOURCE_DIR) + "/src/base/ResourceIds.h");
    std::map<std::string, int> ids;
    const std::regex define(R"(#define (\w+) (\d+))");
    std::smatch m;
    // Only names followed by decimal digits match, so include guards and text values are passed
    // over. An unreadable header gives an empty map, which the caller reports as an undefined
    // name.
    for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, m, define)) ids[m[1]] = std::stoi(m[2]);
    return ids;
}

// Reads the script as the resource compiler does: each "ID COLMAP" block,
// ID named in the resource-id header, lists 32-bit numbers that are stored
// least significant byte first.
TEST(ColourMaps, ResourceScriptCarriesThePaletteBytes) {
    const std::string script = ColourMapResourceScript();
    const std::map<std::string, int> ids = ResourceIdDefines();
    std::map<int, std::vector<uint8_t>> blocks;
    // The lazy match stops at the first END; a greedy one would run on to the last and merge the
    // blocks into one.
    const std::regex block(R"((\w+) COLMAP\s+BEGIN([\s\S]*?)END)");
    const std::regex number(R"(0x([0-9A-Fa-f]{8})L)");
    for (auto b = std::sregex_iterator(script.begin(), script.end(), block); b != std::sregex_iterator(); ++b) {
        const auto id = ids.find((*b)[1]);
        ASSERT_NE(id, ids.end()) << (*b)[1] << " is not defined in the resource-id header";
        std::vector<uint8_t>& bytes = blocks[id->second];
        // A named copy, because the regex iterators point into the string and need it alive for
        // the whole loop.
        const std::string body = (*b)[2];
        for (auto n = std::sregex_iterator(body.begin(), body.end(), number); n != std::sregex_iterator(); ++n) {
            const uint32_t v = static_cast<uint32_t>(std::stoul((*n)[1], nullptr, 16));
            // The lowest byte goes first: 0x00FF8000 becomes 00, 80, FF, 00, which is blue 0,
            // green 128, red 255.
            for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(v >> (8 * k)));
        }
    }
    // Counted before the loop below, whose blocks[id] would itself add an empty entry for a
    // missing id.
    ASSERT_EQ(blocks.size(), 3u);
    for (int id : kIds) {
        // The size must be right before memcmp reads that many bytes. A block listed twice would
        // also fail here, since its numbers are appended to the same vector.
        ASSERT_EQ(blocks[id].size(), kColourMapBytes) << id;
        EXPECT_EQ(std::memcmp(blocks[id].data(), PaletteBytes(id), kColourMapBytes), 0) << id;
    }
}

}  // namespace

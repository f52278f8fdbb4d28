// The colour bar's arithmetic and mouse rules: line placement, the value
// of a row, the gradient rows and their palette entries, the mouse rows,
// and drags from hover to release as sequences of events.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "display/ColourBar.h"

namespace {

struct BarSetup {
    int32_t height, pixelMax, imageMax, imageMin;
};

ColourBarState MakeBar(const BarSetup& s) {
    ColourBarState bar;
    bar.BarHeight = s.height;
    bar.BarWidth = 10;
    PlaceLimitLines(bar, {s.pixelMax, s.imageMax, s.imageMin});
    return bar;
}

std::string Name(const BarSetup& s) {
    return "BarHeight " + std::to_string(s.height) + " PixelMax " + std::to_string(s.pixelMax) + " ImageMax " +
           std::to_string(s.imageMax) + " ImageMin " + std::to_string(s.imageMin);
}

TEST(ColourBar, PlacesTheLimitLines) {
    constexpr int32_t far = 1 << 29;
    struct Case {
        BarSetup setup;
        double scale;
        int32_t upper, lower;
    } cases[] = {
        // The full window: the lower line lies just below the client area.
        {{512, 255, 255, 0}, 512.0 / 255, 0, 512},
        {{400, 4095, 2047, 1024}, 400.0 / 4095, 200, 300},
        // Both limits round to the same row: the lower line goes one below.
        {{100, 4095, 50, 43}, 100.0 / 4095, 99, 100},
        {{65535, INT32_MAX, INT32_MAX, 0}, 65535.0 / INT32_MAX, 0, 65535},
        // Limits in the wrong order still leave the lower line below.
        {{400, 4095, 1000, 3000}, 400.0 / 4095, 302, 303},
        // No scale: no height, or no positive PixelMax. The lines sit at the bottom.
        {{0, 255, 255, 0}, 0, 0, 1},
        {{400, 0, 255, 0}, 0, 400, 401},
        {{400, -4095, 255, 0}, 0, 400, 401},
        // Limits far outside the scale put the lines far off the bar.
        {{400, 7, INT32_MAX, INT32_MIN}, 400.0 / 7, -far, far},
        {{400, 7, INT32_MIN, INT32_MIN}, 400.0 / 7, far, far + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.setup));
        const ColourBarState bar = MakeBar(c.setup);
        EXPECT_DOUBLE_EQ(bar.BarScale, c.scale);
        EXPECT_EQ(bar.UpperLineY, c.upper);
        EXPECT_EQ(bar.LowerLineY, c.lower);
    }
}

TEST(ColourBar, RowsAndPaletteEntries) {
    struct Case {
        BarSetup setup;
        BarRows gradient, black;
        // Rows of the gradient with their palette entries.
        std::vector<std::pair<int32_t, int>> entries;
    } cases[] = {
        {{512, 255, 255, 0}, {1, 511}, {512, 511}, {{511, 0}, {256, 128}, {1, 255}}},
        {{400, 4095, 2047, 1024}, {201, 299}, {300, 399}, {{299, 3}, {260, 102}, {201, 252}}},
        // Lines one row apart: no gradient; the black reaches the bottom row.
        {{100, 4095, 50, 43}, {100, 99}, {100, 99}, {}},
        // Lines far off the bar: the gradient covers the bar, mid-palette.
        {{400, 7, INT32_MAX, INT32_MIN}, {0, 399}, {1 << 29, 399}, {{0, 128}, {399, 127}}},
        // Both lines below the bar: all of it lies above ImageMax.
        {{400, 7, INT32_MIN, INT32_MIN}, {(1 << 29) + 1, 399}, {(1 << 29) + 1, 399}, {}},
        {{400, 4095, 4095, -4095}, {1, 399}, {799, 399}, {{399, 128}, {1, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.setup));
        const ColourBarState bar = MakeBar(c.setup);
        const BarRows gradient = GradientRows(bar), black = BlackRows(bar);
        EXPECT_EQ(gradient.First, c.gradient.First);
        EXPECT_EQ(gradient.Last, c.gradient.Last);
        EXPECT_EQ(black.First, c.black.First);
        EXPECT_EQ(black.Last, c.black.Last);
        for (const auto& [row, entry] : c.entries) EXPECT_EQ(PaletteIndexAtRow(bar, row), entry) << "row " << row;
    }
    // Entries rise from the lower line up, one row at a time, and never leave the palette.
    const ColourBarState bar = MakeBar({512, 255, 255, 0});
    for (int32_t y = 511; y > 1; --y) {
        const int below = PaletteIndexAtRow(bar, y), above = PaletteIndexAtRow(bar, y - 1);
        EXPECT_TRUE(above == below || above == below + 1) << "row " << y;
    }
    EXPECT_TRUE(RowOnBar(bar, 0));
    EXPECT_TRUE(RowOnBar(bar, 511));
    EXPECT_FALSE(RowOnBar(bar, 512));
    EXPECT_FALSE(RowOnBar(bar, -1));
}

TEST(ColourBar, MouseRowsAndTipValues) {
    struct Row {
        uint16_t highWord;
        int32_t height;
        BarMouse event;
        int32_t row;
    } rows[] = {
        {200, 400, BarMouse::Move, 200},        {0xFFFF, 400, BarMouse::Move, 0},
        {0x8000, 400, BarMouse::ButtonUp, 0},   {450, 400, BarMouse::Move, 400},
        {450, 400, BarMouse::ButtonUp, 400},    {450, 400, BarMouse::ButtonDown, 399},
        {400, 400, BarMouse::ButtonDown, 399},  {399, 400, BarMouse::ButtonDown, 399},
        {0x7FFF, 65535, BarMouse::Move, 32767}, {0x9000, 65535, BarMouse::Move, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(BarMouseRow(r.highWord, r.height, r.event), r.row)
            << r.highWord << " on " << r.height << ", event " << int(r.event);

    struct Tip {
        BarSetup setup;
        int32_t row, value;
    } tips[] = {
        // The tip rounds to nearest: 1023.75 shows as 1024.
        {{400, 4095, 2047, 0}, 300, 1024}, {{400, 4095, 2047, 0}, 0, 4095},
        {{400, 4095, 2047, 0}, 400, 0},    {{512, 255, 255, 0}, 1, 255},
        {{0, 255, 255, 0}, 0, 0},          {{1, INT32_MAX, INT32_MAX, 0}, -(1 << 29), INT32_MAX},
    };
    for (const Tip& t : tips)
        EXPECT_EQ(NearestValueAtRow(MakeBar(t.setup), t.row), t.value) << Name(t.setup) << ", row " << t.row;

    char text[256];
    FormatLimitTip(text, true, 1024, 4095);
    EXPECT_STREQ(text, "Upper limit 1024 of 4095");
    FormatLimitTip(text, false, -3, INT32_MAX);
    EXPECT_STREQ(text, "Lower limit -3 of 2147483647");
}

// Drags: a sequence of mouse events, then the bar, the limits and the
// reaction to the last event.
enum Kind { Move, Down, Up, Leave };
struct Event {
    Kind kind;
    uint16_t highWord = 0;  // the event's lParam high word
};

// The reaction in words: "arm", "take", "give", "inv<row>", "tipU<row>=<value>"
// or "tipL...", "changed", in the order the window carries them out.
std::string Describe(const BarReaction& r, const ColourBarState& bar) {
    std::string s;
    auto add = [&s](const std::string& word) { s += (s.empty() ? "" : " ") + word; };
    if (r.ArmLeave) add("arm");
    if (r.TakeMouse) add("take");
    if (r.GiveBackMouse) add("give");
    for (int i = 0; i < r.InvertCount; ++i) add("inv" + std::to_string(r.InvertRows[i]));
    if (r.ShowTip)
        add(std::string(r.TipUpper ? "tipU" : "tipL") + std::to_string(r.TipRow) + "=" +
            std::to_string(NearestValueAtRow(bar, r.TipRow)));
    if (r.LimitsChanged) add("changed");
    return s;
}

BarReaction Handle(ColourBarState& bar, BarLimits& limits, const Event& e) {
    switch (e.kind) {
        case Move:
            return BarMouseMove(bar, BarMouseRow(e.highWord, bar.BarHeight, BarMouse::Move));
        case Down:
            return BarButtonDown(bar, BarMouseRow(e.highWord, bar.BarHeight, BarMouse::ButtonDown));
        case Up:
            return BarButtonUp(bar, limits, BarMouseRow(e.highWord, bar.BarHeight, BarMouse::ButtonUp));
        case Leave:
            return BarMouseLeave(bar);
    }
    return {};
}

TEST(ColourBar, Drags) {
    // Lines at rows 200 (ImageMax) and 300 (ImageMin); rows of about 10 raw units.
    const BarSetup both{400, 4095, 2047, 1024};
    const BarSetup top{400, 4095, 2047, 0};                         // lower line at 400, just below the bar
    const BarSetup close{100, 4095, 50, 43};                        // lines at rows 99 and 100
    const BarSetup coarse{512, 255, 200, 0};                        // upper line at 110; about two rows a unit
    const BarSetup flat{0, 255, 255, 0};                            // no scale
    const BarSetup high{400, INT32_MAX, INT32_MAX, INT32_MAX - 5};  // lines at rows 0 and 1
    struct Case {
        const char* what;
        BarSetup setup;
        std::vector<Event> events;
        const char* reaction;  // to the last event
        int32_t state, ghost, upper, lower, imageMax, imageMin;
    } cases[] = {
        {"first move arms the leave notification", both, {{Move, 50}}, "arm", 0, -1, 200, 300, 2047, 1024},
        {"three rows off picks the line up", both, {{Move, 203}}, "arm take tipU203=2017", 1, -1, 200, 300, 2047, 1024},
        {"four rows off does not", both, {{Move, 204}}, "arm", 0, -1, 200, 300, 2047, 1024},
        {"three rows above", both, {{Move, 50}, {Move, 197}}, "take tipU197=2078", 1, -1, 200, 300, 2047, 1024},
        {"the lower line", both, {{Move, 50}, {Move, 297}}, "take tipL297=1054", 2, -1, 200, 300, 2047, 1024},
        {"the upper line wins", close, {{Move, 50}, {Move, 100}}, "take tipU100=0", 1, -1, 99, 100, 50, 43},
        {"moving away ends the hover", both, {{Move, 200}, {Move, 204}}, "give", 0, -1, 200, 300, 2047, 1024},
        {"moving within the hover", both, {{Move, 200}, {Move, 203}}, "", 1, -1, 200, 300, 2047, 1024},
        {"a press on the line draws nothing", both, {{Move, 200}, {Down, 200}}, "", 3, 200, 200, 300, 2047, 1024},
        {"a press off the line draws there", both, {{Move, 298}, {Down, 302}}, "inv302", 4, 302, 200, 300, 2047, 1024},
        {"a press while idle does nothing", both, {{Move, 50}, {Down, 200}}, "", 0, -1, 200, 300, 2047, 1024},
        {"a release while hovering does nothing", both, {{Move, 200}, {Up, 150}}, "", 1, -1, 200, 300, 2047, 1024},
        {"dragging moves the inverted line",
         both,
         {{Move, 200}, {Down, 200}, {Move, 150}, {Move, 120}},
         "inv150 inv120 tipU120=2867",
         3,
         120,
         200,
         300,
         2047,
         1024},
        {"the same row again draws nothing",
         both,
         {{Move, 200}, {Down, 200}, {Move, 150}, {Move, 150}},
         "",
         3,
         150,
         200,
         300,
         2047,
         1024},
        {"back onto the line removes the inverted line",
         both,
         {{Move, 200}, {Down, 200}, {Move, 150}, {Move, 200}},
         "inv150 tipU200=2048",
         3,
         200,
         200,
         300,
         2047,
         1024},
        {"the upper line stops above the lower one",
         both,
         {{Move, 200}, {Down, 200}, {Move, 350}},
         "inv299 tipU299=1034",
         3,
         299,
         200,
         300,
         2047,
         1024},
        {"the lower line stops below the upper one",
         both,
         {{Move, 300}, {Down, 300}, {Move, 100}},
         "inv201 tipL201=2037",
         4,
         201,
         200,
         300,
         2047,
         1024},
        // Released below the lower line, the upper line is clamped to the
        // row above it, and the window keeps its width of at least 8.
        {"a released upper line stays above the lower one",
         BarSetup{100, 4095, 2047, 1010},
         {{Move, 50}, {Down, 50}, {Move, 99}, {Up, 99}},
         "give changed",
         0,
         -1,
         74,
         75,
         1017,
         1010},
        {"releasing the upper line sets ImageMax",
         both,
         {{Move, 200}, {Down, 200}, {Move, 150}, {Up, 150}},
         "give changed",
         0,
         -1,
         150,
         300,
         2559,
         1024},
        {"ImageMax truncates while the tip rounds",
         top,
         {{Move, 200}, {Down, 200}, {Move, 300}, {Up, 300}},
         "give changed",
         0,
         -1,
         300,
         400,
         1023,
         0},
        {"the tip there",
         top,
         {{Move, 200}, {Down, 200}, {Move, 300}},
         "inv300 tipU300=1024",
         3,
         300,
         200,
         400,
         2047,
         0},
        {"released below the lower line: ImageMin + 7",
         both,
         {{Move, 200}, {Down, 200}, {Move, 350}, {Up, 350}},
         "give changed",
         0,
         -1,
         299,
         300,
         1031,
         1024},
        {"released above the bar: PixelMax",
         top,
         {{Move, 200}, {Down, 200}, {Move, 0xFFF0}, {Up, 0xFFF0}},
         "give changed",
         0,
         -1,
         0,
         400,
         4095,
         0},
        {"releasing the lower line sets ImageMin",
         both,
         {{Move, 300}, {Down, 300}, {Move, 350}, {Up, 350}},
         "give changed",
         0,
         -1,
         200,
         350,
         2047,
         511},
        {"released below the bar: 0",
         both,
         {{Move, 300}, {Down, 300}, {Move, 450}, {Up, 450}},
         "give changed",
         0,
         -1,
         200,
         400,
         2047,
         0},
        {"released above the upper line: ImageMax - 7",
         both,
         {{Move, 300}, {Down, 300}, {Move, 100}, {Up, 100}},
         "give changed",
         0,
         -1,
         200,
         201,
         2047,
         2040},
        {"released on the line's own row: nothing",
         both,
         {{Move, 200}, {Down, 200}, {Move, 150}, {Up, 200}},
         "give inv150",
         0,
         -1,
         200,
         300,
         2047,
         1024},
        {"released on the line with the inverted line on it",
         both,
         {{Move, 200}, {Down, 200}, {Move, 150}, {Move, 200}, {Up, 200}},
         "give",
         0,
         -1,
         200,
         300,
         2047,
         1024},
        {"released at a row of the same value: nothing",
         coarse,
         {{Move, 110}, {Down, 110}, {Move, 109}, {Up, 109}},
         "give inv109",
         0,
         -1,
         110,
         512,
         200,
         0},
        {"leaving during a drag changes nothing",
         both,
         {{Move, 200}, {Down, 200}, {Move, 150}, {Leave}},
         "give inv150",
         -1,
         -1,
         200,
         300,
         2047,
         1024},
        {"leaving during a hover", both, {{Move, 297}, {Leave}}, "give", -1, -1, 200, 300, 2047, 1024},
        {"leaving while idle does nothing", both, {{Move, 50}, {Leave}}, "", 0, -1, 200, 300, 2047, 1024},
        {"a bar without a scale cannot be picked up", flat, {{Move, 0}}, "arm", 0, -1, 0, 1, 255, 0},
        {"a window at the top of the 32-bit range stays",
         high,
         {{Move, 0}, {Down, 0}, {Move, 5}, {Up, 5}},
         "give",
         0,
         -1,
         0,
         1,
         INT32_MAX,
         INT32_MAX - 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ColourBarState bar = MakeBar(c.setup);
        BarLimits limits{c.setup.pixelMax, c.setup.imageMax, c.setup.imageMin};
        BarReaction last;
        for (const Event& e : c.events) last = Handle(bar, limits, e);
        EXPECT_EQ(Describe(last, bar), c.reaction);
        EXPECT_EQ(bar.DragState, c.state);
        EXPECT_EQ(bar.GhostY, c.ghost);
        EXPECT_EQ(bar.UpperLineY, c.upper);
        EXPECT_EQ(bar.LowerLineY, c.lower);
        EXPECT_EQ(limits.ImageMax, c.imageMax);
        EXPECT_EQ(limits.ImageMin, c.imageMin);
        EXPECT_EQ(limits.PixelMax, c.setup.pixelMax);
        EXPECT_LT(bar.UpperLineY, bar.LowerLineY);
        // A drag shows its inverted line again after a repaint exactly where it is drawn.
        const bool dragging = c.state == kBarDragUpper || c.state == kBarDragLower;
        const int32_t line = c.state == kBarDragUpper ? c.upper : c.lower;
        EXPECT_EQ(DrawnGhostRow(bar), dragging && c.ghost != line ? c.ghost : -1);
    }
}

}  // namespace

// The palettes as the Windows build carries them: resources of type
// "COLMAP", read back through the resource functions and compared with the
// tables of the core, in this program and in the viewer itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "imaging/ColourMaps.h"

#include "WinTestSupport.h"

namespace {

using wintest::ViewerPath;

// Compares palette `id` of `module` byte for byte with the table.
void ExpectPalette(HMODULE module, int id) {
    SCOPED_TRACE("palette " + std::to_string(id));
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), "COLMAP");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(SizeofResource(module, found), kColourMapBytes);
    HGLOBAL loaded = LoadResource(module, found);
    ASSERT_NE(loaded, nullptr);
    const void* bytes = LockResource(loaded);
    ASSERT_NE(bytes, nullptr);
    ASSERT_NE(PaletteBytes(id), nullptr);
    EXPECT_EQ(std::memcmp(bytes, PaletteBytes(id), kColourMapBytes), 0);
}

const int kIds[] = {kGreyColourMap, kEnergyColourMap, kDuvColourMap};

TEST(ColourMapResource, TestProgramCarriesThePalettes) {
    for (int id : kIds) ExpectPalette(nullptr, id);
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(103), "COLMAP"), nullptr);
}

TEST(ColourMapResource, ViewerCarriesThePalettes) {
    HMODULE viewer = LoadLibraryExA(ViewerPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(viewer, nullptr) << ViewerPath();
    for (int id : kIds) ExpectPalette(viewer, id);
    FreeLibrary(viewer);
}

}  // namespace

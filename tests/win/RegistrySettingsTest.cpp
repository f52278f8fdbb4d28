// The settings through the real registry.
#include <cstring>

#include "WinTestSupport.h"
#include "base/Settings.h"

namespace {

using wintest::ReadNumber;
using wintest::ReadText;
using wintest::ReadValue;
using wintest::WriteValue;

// Adds nothing to ScratchTest; it only gives these tests a suite name of their own.
class RegistrySettings : public wintest::ScratchTest {};

TEST_F(RegistrySettings, SaveWritesTheLayoutUnderTheCurrentUser) {
    ViewerSettingsRecord s;
    s.Rate = 250;
    s.Background = 0x00112233;
    s.Zoom = 4;
    s.PixelMax = 4095;
    s.ImageMax = 4000;
    s.ImageMin = 10;
    s.ColMap = 2;
    CopyText(s.ImageFile, "C:\\movies\\shot 1.qmv");
    RegistryStore store;
    SaveSettings(s, store);

    // Each number is expected as 4 raw bytes and each text as 256 bytes whatever its length: the
    // ImageFile set above has only 20 characters, and OutputDir is expected although this test
    // never sets it.
    struct Expected {
        const char* name;
        DWORD type;
        size_t size;
    } layout[] = {{"Rate", REG_BINARY, 4},     {"Background", REG_BINARY, 4}, {"Zoom", REG_BINARY, 4},
                  {"PixelMax", REG_BINARY, 4}, {"ImageMax", REG_BINARY, 4},   {"ImageMin", REG_BINARY, 4},
                  {"ColMap", REG_BINARY, 4},   {"ImageFile", REG_SZ, 256},    {"OutputDir", REG_SZ, 256}};
    for (const Expected& e : layout) {
        DWORD type = 0;
        std::vector<uint8_t> data;
        // A missing value ends the test here, since the type and size checks below would have
        // nothing to compare.
        ASSERT_TRUE(ReadValue(HKEY_CURRENT_USER, e.name, type, data)) << e.name;
        EXPECT_EQ(type, e.type) << e.name;
        EXPECT_EQ(data.size(), e.size) << e.name;
    }
    EXPECT_EQ(ReadNumber(HKEY_CURRENT_USER, "Rate"), 250);
    EXPECT_EQ(ReadNumber(HKEY_CURRENT_USER, "Background"), 0x00112233);
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, "ImageFile"), "C:\\movies\\shot 1.qmv");
    // A save must not create the settings key for the whole machine. The open is expected to fail,
    // so there is no handle to close.
    HKEY machine;
    EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &machine), ERROR_SUCCESS);
}

TEST_F(RegistrySettings, RoundTripKeeps255CharacterPath) {
    ViewerSettingsRecord out;
    // 3 + 241 + 11 characters make 255, which with the closing null exactly fills the 256 bytes a
    // text is stored in.
    const std::string path = "C:\\" + std::string(241, 'd') + "\\shot1.qmv1";  // 255 characters
    ASSERT_EQ(path.size(), 255u);
    CopyText(out.ImageFile, path.c_str());
    CopyText(out.OutputDir, "C:\\exports\\");
    out.Rate = 5;
    out.ColMap = 3;
    RegistryStore store;
    SaveSettings(out, store);

    // A fresh record, so the values checked below can't be left over from the one that was saved.
    ViewerSettingsRecord in;
    LoadSettings(in, store);
    EXPECT_EQ(std::string(in.ImageFile), path);
    EXPECT_STREQ(in.OutputDir, "C:\\exports\\");
    EXPECT_EQ(in.Rate, 5);
    EXPECT_EQ(in.ColMap, 3);
}

TEST_F(RegistrySettings, StoredTypeIsNotExamined) {
    // A REG_DWORD holds the same four little-endian bytes as the REG_BINARY form a save writes, so
    // the numbers load unchanged.
    const DWORD rate = 300;
    WriteValue(HKEY_CURRENT_USER, "Rate", REG_DWORD, &rate, 4);
    const DWORD zoom = 7;
    WriteValue(HKEY_CURRENT_USER, "Zoom", REG_DWORD, &zoom, 4);
    ViewerSettingsRecord s;
    RegistryStore store;
    LoadSettings(s, store);
    EXPECT_EQ(s.Rate, 300);
    EXPECT_EQ(s.Zoom, 7);
}

TEST_F(RegistrySettings, BadValuesKeepTheirDefaults) {
    const int32_t zoom = 16, colMap = -1, pixelMax = 6;
    WriteValue(HKEY_CURRENT_USER, "Zoom", REG_BINARY, &zoom, 4);
    WriteValue(HKEY_CURRENT_USER, "ColMap", REG_BINARY, &colMap, 4);
    WriteValue(HKEY_CURRENT_USER, "PixelMax", REG_BINARY, &pixelMax, 4);
    // Two bytes where a number takes four: the value is passed over and Rate stays at 100.
    const uint16_t shortRate = 40;
    WriteValue(HKEY_CURRENT_USER, "Rate", REG_BINARY, &shortRate, 2);
    // 400 characters and the null are 401 bytes, more than the 256 of a stored text, so ImageFile
    // stays empty rather than being cut short.
    const std::string big(400, 'x');
    WriteValue(HKEY_CURRENT_USER, "ImageFile", REG_SZ, big.c_str(), 401);
    // ImageMax is taken as stored, but the ImageMin of 5 comes back as 3: a value of the right
    // size can still be changed by the load.
    const int32_t imageMax = 10, imageMin = 5;
    WriteValue(HKEY_CURRENT_USER, "ImageMax", REG_BINARY, &imageMax, 4);
    WriteValue(HKEY_CURRENT_USER, "ImageMin", REG_BINARY, &imageMin, 4);
    ViewerSettingsRecord s;
    RegistryStore store;
    LoadSettings(s, store);
    EXPECT_EQ(s.Zoom, 0);
    EXPECT_EQ(s.ColMap, 0);
    EXPECT_EQ(s.PixelMax, 255);
    EXPECT_EQ(s.Rate, 100);
    EXPECT_STREQ(s.ImageFile, "");
    EXPECT_EQ(s.ImageMax, 10);
    EXPECT_EQ(s.ImageMin, 3);
}

TEST_F(RegistrySettings, MachineWideSettingsAreReadWhenTheUserHasNone) {
    const int32_t machineRate = 77, userRate = 55;
    WriteValue(HKEY_LOCAL_MACHINE, "Rate", REG_BINARY, &machineRate, 4);
    RegistryStore store;
    ViewerSettingsRecord s;
    LoadSettings(s, store);
    EXPECT_EQ(s.Rate, 77);

    WriteValue(HKEY_CURRENT_USER, "Rate", REG_BINARY, &userRate, 4);
    // The same store and record are used again, so the user's 55 must be found although it was
    // written after the first load, and must replace the 77 already in the record.
    LoadSettings(s, store);
    EXPECT_EQ(s.Rate, 55);
}

TEST_F(RegistrySettings, WindowState) {
    RegistryStore store;
    // The two saves differ in both rectangle and mode, so the load shows which parts the second
    // one replaced: the mode becomes 0x103 while the rectangle is still the first.
    SaveWindowState({10, 20, 800, 600}, 7, store);
    SaveWindowState({0, 0, 1280, 1024}, 0x103, store);  // maximised: rectangle kept
    WindowRect rect;
    uint32_t mode = 0;
    LoadWindowState(rect, mode, store);
    EXPECT_EQ(mode, 0x103u);
    EXPECT_EQ(rect.Left, 10);
    EXPECT_EQ(rect.Top, 20);
    EXPECT_EQ(rect.Width, 800);
    EXPECT_EQ(rect.Height, 600);
}

}  // namespace

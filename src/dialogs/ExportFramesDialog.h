// The rules of the Export frames dialog: the fields it opens with and the
// checks of what the user typed before an export starts.
#pragma once

#include <cstdint>
#include <string>

#include "base/ResourceIds.h"
#include "output/BackgroundExport.h"

namespace export_frames {
inline constexpr int kDialogId = IDD_EXPORT_FRAMES;
inline constexpr int kFirst = IDC_EXPORT_FIRST;
inline constexpr int kLast = IDC_EXPORT_LAST;
inline constexpr int kStep = IDC_EXPORT_STEP;
inline constexpr int kFormat = IDC_EXPORT_FORMAT;
inline constexpr int kDisplayColours = IDC_EXPORT_DISPLAY;
inline constexpr int kFolder = IDC_EXPORT_FOLDER;
inline constexpr int kBrowse = IDC_EXPORT_BROWSE;
inline constexpr int kName = IDC_EXPORT_NAME;
inline constexpr int kProblem = IDC_EXPORT_PROBLEM;
inline constexpr int kFrames = IDC_EXPORT_FRAMES;

inline constexpr int kProgressId = IDD_EXPORT_PROGRESS;
inline constexpr int kProgressBar = IDC_EXPORT_PROGRESS_BAR;
inline constexpr int kProgressDone = IDC_EXPORT_PROGRESS_DONE;
inline constexpr int kProgressLeft = IDC_EXPORT_PROGRESS_LEFT;
}  // namespace export_frames

// The formats in the order of the dialog's list, and their names there.
inline constexpr FramesFormat kFramesFormats[] = {FramesFormat::TiffStack, FramesFormat::Bmp, FramesFormat::Png,
                                                  FramesFormat::Bin};
const char* FramesFormatName(FramesFormat format);

// What the dialog's fields hold, as typed.
struct ExportFields {
    std::string First, Last, Step;
    FramesFormat Format = FramesFormat::TiffStack;
    bool DisplayColours = false;
    std::string Folder, Name;
};

// The fields for a movie of `frames` frames (at least 1) of shot `shot`:
// the whole movie, every frame, a TIFF stack of raw samples, the export
// folder `outputDir` and the stack's name after the files of single frames.
ExportFields DefaultExportFields(uint32_t frames, int32_t shot, const char* outputDir);

// Checks the fields for a movie of `frames` frames. Empty when they are
// good, with `request`'s frames, format, folder and name filled in (the
// rest left as it was); else the message the user is shown.
std::string CheckExportFields(const ExportFields& fields, uint32_t frames, FramesExport& request);

// The line under the frame fields: "700 frames" for the frames the fields
// give now, empty while they give none.
std::string ChosenFramesText(const ExportFields& fields, uint32_t frames);

// The stack's name for the frames the fields give now, of shot `shot`:
// SHOT_FIRST-LAST.tif with the last frame the step reaches ("10", "200",
// "5" give 0010-0200, "10", "203", "5" too); empty while the frame fields
// give no frames. The dialog's name follows it until the user edits the
// name.
std::string StackNameForFields(const ExportFields& fields, uint32_t frames, int32_t shot);

// The folder the dialog opens with: the last one an export went to in this
// run, else the export folder `outputDir`.
std::string StartingExportFolder(const std::string& lastUsed, const char* outputDir);

// Shown in the dialog when its folder is not there (or is a file).
inline constexpr const char* kNoSuchFolderText = "The folder does not exist.";

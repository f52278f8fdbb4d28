/*
 * Turns the text typed for an export into a checked request, or into the message that explains
 * what is wrong. CheckExportFields is the centre: it reads the numbers through ReadFrame and
 * ReadNumber, stops at the first problem and writes the request only at the end. The frame count
 * and the suggested stack name run the same check on a copy of the fields, so they follow the same
 * rules as the export itself. Nothing is kept between calls, and whether the folder exists is not
 * tested here.
 */
#include "dialogs/ExportFramesDialog.h"

#include <cstdio>

#include "base/Settings.h"

namespace {

// A whole number of at most nine digits, blanks around it allowed.
bool ReadNumber(const std::string& text, uint32_t& value) {
    const size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) return false;
    const size_t end = text.find_last_not_of(' ') + 1;
    // Nine digits give at most 999999999, which fits 32 bits, so the loop needs no overflow test.
    // Leading zeros count towards the nine.
    if (end - begin > 9) return false;
    uint32_t v = 0;
    for (size_t i = begin; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + static_cast<uint32_t>(text[i] - '0');
    }
    value = v;
    return true;
}

// A frame number of the movie, or the message saying which are.
std::string ReadFrame(const std::string& text, const char* which, uint32_t frames, uint32_t& frame) {
    // `frames` must be at least 1, or frames - 1 in the message would wrap round;
    // CheckExportFields returns early for 0. A number that is too large is still stored in
    // `frame`, so the caller must look at the message first.
    if (ReadNumber(text, frame) && frame < frames) return "";
    char message[128];
    std::snprintf(message, sizeof message, "The %s frame must be a whole number from 0 to %u.", which, frames - 1);
    return message;
}

}  // namespace

const char* FramesFormatName(FramesFormat format) {
    switch (format) {
        case FramesFormat::TiffStack:
            return "TIFF stack (one .tif file)";
        case FramesFormat::Bmp:
            return "BMP files, one per frame";
        case FramesFormat::Png:
            return "PNG files, one per frame";
        case FramesFormat::Bin:
            return "Raw files (.bin), one per frame";
    }
    return "";
}

ExportFields DefaultExportFields(uint32_t frames, int32_t shot, const char* outputDir) {
    // Without frames the last one is given as 0, because 0 - 1 would wrap to the largest unsigned
    // value.
    const uint32_t last = frames > 0 ? frames - 1 : 0;
    return ExportFields{
        std::string(1, '0'), std::to_string(last),        std::string(1, '1'), FramesFormat::TiffStack, false,
        outputDir,           StackFileName(shot, 0, last)};
}

std::string CheckExportFields(const ExportFields& f, uint32_t frames, FramesExport& request) {
    if (frames == 0) return "No movie is loaded.";
    uint32_t first = 0, last = 0, step = 0;
    if (std::string problem = ReadFrame(f.First, "first", frames, first); !problem.empty()) return problem;
    if (std::string problem = ReadFrame(f.Last, "last", frames, last); !problem.empty()) return problem;
    if (first > last) {
        char message[128];
        std::snprintf(message, sizeof message, "The first frame (%u) comes after the last frame (%u).", first, last);
        return message;
    }
    // Zero is refused because a step of 0 would never move on from the first frame.
    if (!ReadNumber(f.Step, step) || step == 0) return "Every n-th frame: n must be a whole number of at least 1.";
    if (f.Format == FramesFormat::TiffStack) {
        if (f.Name.find_first_not_of(' ') == std::string::npos) return "Give the TIFF stack a file name.";
        if (f.Name.find_first_of("\\/:*?\"<>|") != std::string::npos)
            return "The file name may not contain any of \\ / : * ? \" < > |";
        // The temporary name (".part" appended) must fit too.
        if (f.Folder.size() + 1 + f.Name.size() + 5 >= kTextBytes)
            return "The folder and the file name together are too long (at most 250 characters).";
    } else if (f.Folder.size() + 1 + kExportNameBytes >= kTextBytes) {
        return "The folder's path is too long for the files' names.";
    }
    // Reached only when every check has passed, so a refused set of fields leaves `request`
    // unchanged. Display colours and the name are kept for a TIFF stack only; other formats get
    // false and an empty name, whatever the fields hold.
    request.First = first;
    request.Last = last;
    request.Step = step;
    request.Format = f.Format;
    request.DisplayColours = f.Format == FramesFormat::TiffStack && f.DisplayColours;
    request.Folder = f.Folder;
    request.Name = f.Format == FramesFormat::TiffStack ? f.Name : "";
    return "";
}

std::string ChosenFramesText(const ExportFields& f, uint32_t frames) {
    FramesExport request;
    ExportFields plain = f;
    plain.Format = FramesFormat::Bin;  // the name does not matter here
    // As Bin the copy skips the stack's name checks, so an empty or invalid name does not hide the
    // count. The frame fields and the folder's length are still checked.
    if (!CheckExportFields(plain, frames, request).empty()) return "";
    const uint32_t n = FramesInRun(request.First, request.Last, request.Step);
    char text[32];
    std::snprintf(text, sizeof text, n == 1 ? "%u frame" : "%u frames", n);
    return text;
}

std::string StackNameForFields(const ExportFields& f, uint32_t frames, int32_t shot) {
    FramesExport request;
    ExportFields plain = f;
    plain.Format = FramesFormat::Bin;  // the name does not matter here
    if (!CheckExportFields(plain, frames, request).empty()) return "";
    const uint32_t n = FramesInRun(request.First, request.Last, request.Step);
    // The name ends with the last frame written, not the one typed: 10 to 203 by 5 gives n = 39,
    // and 10 + 38 * 5 = 200. A successful check means n is at least 1, so n - 1 can't wrap.
    return StackFileName(shot, request.First, request.First + (n - 1) * request.Step);
}

std::string StartingExportFolder(const std::string& lastUsed, const char* outputDir) {
    return lastUsed.empty() ? std::string(outputDir) : lastUsed;
}

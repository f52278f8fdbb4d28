#include "output/BackgroundExport.h"

#include <cstdio>
#include <utility>

#include "output/FrameWriter.h"
#include "output/OutputFile.h"
#include "output/StackExport.h"

namespace {

// "1 frame", "700 frames".
std::string Count(uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

// The folder as the user is told of it.
std::string FolderText(const std::string& folder) {
    return folder.empty() ? OutputFile::FullPath(".") : OutputFile::FullPath(folder.c_str());
}

std::string ExportStackFile(const FramesExport& r, const std::atomic<bool>* cancel,
                            const std::function<void(uint32_t)>& tell) {
    char path[kTextBytes];
    if (!ComposeExportPath(r.Folder.c_str(), r.Name.c_str(), path))
        return "export failed: the folder and file name are longer than 255 characters; no file written";
    StackExport s;
    s.Movie = r.Movie;
    s.Display = r.Display;
    s.Path = path;
    s.First = r.First;
    s.Last = r.Last;
    s.Step = r.Step;
    s.Jobs = r.Jobs;
    s.Pages = r.DisplayColours ? TiffPages::Display : TiffPages::Raw;
    s.Compression = r.Compression;
    s.ImageMin = r.ImageMin;
    s.ImageMax = r.ImageMax;
    s.Cancel = cancel;
    std::string reason;
    s.Done = [&](uint32_t frame, FrameOutcome outcome, const std::string& why) {
        if (outcome == FrameOutcome::Unreadable) reason = why;
        tell(frame);
    };
    const StackResult result = ExportStack(s);
    const std::string full = OutputFile::FullPath(path);
    const std::string problem = result.Problem.empty() ? "" : " (" + result.Problem + ")";
    switch (result.Outcome) {
        case StackOutcome::Written:
            return "wrote " + Count(result.Pages, "frame", "frames") + " into " + full +
                   (result.BigTiff ? " (BigTIFF)" : "");
        case StackOutcome::Cancelled:
            return "export cancelled: no file written";
        case StackOutcome::NotCreated:
            return "export failed: can't create " + full + problem + "; no file written";
        case StackOutcome::Unreadable:
            return "export failed: frame " + std::to_string(result.Frame) + " cannot be read" +
                   (reason.empty() ? "" : ": " + reason) + "; no file written";
        case StackOutcome::NotWritten:
            return "export failed: can't write " + full + problem + "; no file written";
        case StackOutcome::BadRange:
            return "export failed: the frames are not in the movie; no file written";
        case StackOutcome::NoWorkers:
            break;
    }
    return "export failed: not enough memory to start it; no file written";
}

std::string ExportFrameFiles(const FramesExport& r, const std::atomic<bool>* cancel,
                             const std::function<void(uint32_t)>& tell) {
    BatchExport b;
    b.Movie = r.Movie;
    b.Display = r.Display;
    b.Kind = KindOf(r.Format);
    b.First = r.First;
    b.Last = r.Last;
    b.Step = r.Step;
    b.Jobs = r.Jobs;
    b.OutputDir = r.Folder.c_str();
    b.ImageMin = r.ImageMin;
    b.ImageMax = r.ImageMax;
    b.Cancel = cancel;
    uint32_t failed = 0;
    b.Done = [&](uint32_t frame, FrameOutcome outcome, const std::string&) {
        if (outcome == FrameOutcome::NotWritten) failed = frame;
        tell(frame);
    };
    const BatchResult result = ExportFrames(b);
    const std::string folder = FolderText(r.Folder);
    const std::string written = Count(result.Written, "file", "files");
    if (!result.Ran) return "export failed: not enough memory to start it; no file written";
    if (result.Cancelled) return "export cancelled: the " + written + " written before stay in " + folder;
    if (result.Stopped)
        return "export failed: can't write frame " + std::to_string(failed) + " into " + folder + "; the " + written +
               " written before stay";
    std::string note = "wrote " + written + " into " + folder;
    if (result.Unreadable > 0) note += "; " + Count(result.Unreadable, "frame", "frames") + " could not be read";
    return note;
}

}  // namespace

ExportKind KindOf(FramesFormat format) {
    switch (format) {
        case FramesFormat::Png:
            return ExportKind::Png;
        case FramesFormat::Bin:
            return ExportKind::Bin;
        default:
            return ExportKind::Bmp;
    }
}

std::string StackFileName(int32_t shot, uint32_t first, uint32_t last) {
    char name[64];
    const long long magnitude = shot < 0 ? -static_cast<long long>(shot) : shot;
    std::snprintf(name, sizeof name, "%s%lld_%04u-%04u.tif", shot < 0 ? "z" : "", magnitude, first, last);
    return name;
}

std::string FrameFilesPattern(FramesFormat format, int32_t shot) {
    char name[kExportNameBytes];
    if (!ExportFileName(KindOf(format), shot, 0, name)) return "";
    std::string pattern = name;
    const size_t underscore = pattern.rfind('_');
    const size_t dot = pattern.rfind('.');
    return pattern.substr(0, underscore + 1) + "NNNN" + pattern.substr(dot);
}

std::string RunFramesExport(const FramesExport& request, BackgroundJob* job,
                            const std::function<void(uint32_t frame)>& afterFrame) {
    const uint32_t total = FramesInRun(request.First, request.Last, request.Step);
    uint32_t done = 0;
    const auto tell = [&](uint32_t frame) {
        ++done;
        if (job) job->Progress(done, total);
        if (afterFrame) afterFrame(frame);
    };
    if (job) job->Progress(0, total);
    const std::atomic<bool>* cancel = job ? &job->CancelFlag() : nullptr;
    return request.Format == FramesFormat::TiffStack ? ExportStackFile(request, cancel, tell)
                                                     : ExportFrameFiles(request, cancel, tell);
}

bool BackgroundExport::Start(const FramesExport& request, std::function<void()> changed) {
    job_.Stop();
    return job_.Start([this, request](BackgroundJob& job) { return RunFramesExport(request, &job, AfterFrame); },
                      std::move(changed));
}

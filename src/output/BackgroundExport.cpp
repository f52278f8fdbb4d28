/*
 * Runs one request for a run of frames as either a single TIFF stack or a file per frame, and
 * words the result for the user. RunFramesExport builds one progress callback and passes it, with
 * the job's cancel flag, to ExportStackFile or ExportFrameFiles. These copy the request into the
 * structure of the stack or batch exporter and translate its result into a FramesOutcome.
 * BackgroundExport::Start takes the same path on a job's thread and hands the text from
 * FramesOutcomeText back as the job's result.
 */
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
    // An empty folder stands for the current one, so "." is resolved in its place.
    return folder.empty() ? OutputFile::FullPath(".") : OutputFile::FullPath(folder.c_str());
}

FramesOutcome ExportStackFile(const FramesExport& r, const std::atomic<bool>* cancel,
                              const std::function<void(uint32_t)>& tell) {
    FramesOutcome out;
    out.Stack = true;
    char path[kTextBytes];
    // Checked before the exporter starts, so nothing has been written on this return. Where is
    // still empty then, and the text for PathTooLong does not use it.
    if (!ComposeExportPath(r.Folder.c_str(), r.Name.c_str(), path)) {
        out.Kind = FramesOutcome::Ending::PathTooLong;
        return out;
    }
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
    // The reason for an unreadable frame is taken from this callback: the Unreadable case below
    // leaves Problem alone, while NotCreated and NotWritten overwrite it with the result's own.
    s.Done = [&](uint32_t frame, FrameOutcome outcome, const std::string& why) {
        if (outcome == FrameOutcome::Unreadable) out.Problem = why;
        tell(frame);
    };
    const StackResult result = ExportStack(s);
    out.Where = OutputFile::FullPath(path);
    out.Frame = result.Frame;
    out.BigTiff = result.BigTiff;
    // Pages count only for a finished stack, since the other endings leave no file that holds
    // them.
    out.Written = result.Outcome == StackOutcome::Written ? result.Pages : 0;
    switch (result.Outcome) {
        case StackOutcome::Written:
            out.Kind = FramesOutcome::Ending::Written;
            break;
        case StackOutcome::Cancelled:
            out.Kind = FramesOutcome::Ending::Cancelled;
            break;
        case StackOutcome::NotCreated:
            out.Kind = FramesOutcome::Ending::NotCreated;
            out.Problem = result.Problem;
            break;
        case StackOutcome::Unreadable:
            out.Kind = FramesOutcome::Ending::Unreadable;
            break;
        case StackOutcome::NotWritten:
            out.Kind = FramesOutcome::Ending::NotWritten;
            out.Problem = result.Problem;
            break;
        case StackOutcome::BadRange:
            out.Kind = FramesOutcome::Ending::BadRange;
            break;
        case StackOutcome::NoWorkers:
            out.Kind = FramesOutcome::Ending::NoMemory;
            break;
    }
    return out;
}

FramesOutcome ExportFrameFiles(const FramesExport& r, const std::atomic<bool>* cancel,
                               const std::function<void(uint32_t)>& tell) {
    FramesOutcome out;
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
    // Keeps the number of the frame that could not be written, which the NotWritten text names.
    // The reason is dropped, so Problem stays empty for a file per frame.
    b.Done = [&](uint32_t frame, FrameOutcome outcome, const std::string&) {
        if (outcome == FrameOutcome::NotWritten) out.Frame = frame;
        tell(frame);
    };
    const BatchResult result = ExportFrames(b);
    out.Where = FolderText(r.Folder);
    out.Written = result.Written;
    out.Unreadable = result.Unreadable;
    // The order ranks the endings: a cancelled run is told as cancelled even if it also stopped.
    // When none applies, Kind keeps its default, Written, even with unreadable frames: 698 written
    // and 2 unreadable reads "wrote 698 files into ...; 2 frames could not be read".
    if (!result.Ran)
        out.Kind = FramesOutcome::Ending::NoMemory;
    else if (result.Cancelled)
        out.Kind = FramesOutcome::Ending::Cancelled;
    else if (result.Stopped)
        out.Kind = FramesOutcome::Ending::NotWritten;
    return out;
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
    // Widened before the sign is changed, because the magnitude of -2147483648 does not fit in 32
    // bits.
    const long long magnitude = shot < 0 ? -static_cast<long long>(shot) : shot;
    // Shot -12 with frames 5 to 120 gives "z12_0005-0120.tif". Four digits are a minimum: frame
    // 12000 keeps all five.
    std::snprintf(name, sizeof name, "%s%lld_%04u-%04u.tif", shot < 0 ? "z" : "", magnitude, first, last);
    return name;
}

std::string FrameFilesPattern(FramesFormat format, int32_t shot) {
    char name[kExportNameBytes];
    // Frame 0 only yields a sample name, whose number is then cut out between the last underscore
    // and the last dot: "4711_0000.png" becomes "4711_NNNN.png".
    if (!ExportFileName(KindOf(format), shot, 0, name)) return "";
    std::string pattern = name;
    const size_t underscore = pattern.rfind('_');
    const size_t dot = pattern.rfind('.');
    return pattern.substr(0, underscore + 1) + "NNNN" + pattern.substr(dot);
}

std::string FramesOutcomeText(const FramesOutcome& o) {
    // Carries its own leading space and brackets, so it can be appended whether or not there is a
    // problem to tell.
    const std::string problem = o.Problem.empty() ? "" : " (" + o.Problem + ")";
    const std::string files = Count(o.Written, "file", "files");
    switch (o.Kind) {
        case FramesOutcome::Ending::Written:
            if (o.Stack) return "wrote " + Count(o.Written, "frame", "frames") + " into " + o.Where + (o.BigTiff ? " (BigTIFF)" : "");
            return "wrote " + files + " into " + o.Where +
                   (o.Unreadable > 0 ? "; " + Count(o.Unreadable, "frame", "frames") + " could not be read" : "");
        case FramesOutcome::Ending::Cancelled:
            if (o.Stack) return "export cancelled: no file written";
            return "export cancelled: the " + files + " written before stay in " + o.Where;
        case FramesOutcome::Ending::PathTooLong:
            return "export failed: the folder and file name are longer than 255 characters; no file written";
        case FramesOutcome::Ending::NotCreated:
            return "export failed: can't create " + o.Where + problem + "; no file written";
        case FramesOutcome::Ending::Unreadable:
            return "export failed: frame " + std::to_string(o.Frame) + " cannot be read" +
                   (o.Problem.empty() ? "" : ": " + o.Problem) + "; no file written";
        case FramesOutcome::Ending::NotWritten:
            if (o.Stack) return "export failed: can't write " + o.Where + problem + "; no file written";
            return "export failed: can't write frame " + std::to_string(o.Frame) + " into " + o.Where + "; the " +
                   files + " written before stay";
        case FramesOutcome::Ending::BadRange:
            return "export failed: the frames are not in the movie; no file written";
        case FramesOutcome::Ending::NoMemory:
            // Leaves the switch for the return at the end, which also serves any value outside the
            // enumeration.
            break;
    }
    return "export failed: not enough memory to start it; no file written";
}

FramesOutcome RunFramesExport(const FramesExport& request, BackgroundJob* job,
                              const std::function<void(uint32_t frame)>& afterFrame) {
    const uint32_t total = FramesInRun(request.First, request.Last, request.Step);
    uint32_t done = 0;
    // Counts a frame whatever its outcome, so unreadable ones move the progress too. The job is
    // told before afterFrame runs, so a hook that holds the thread finds the frame already
    // counted.
    const auto tell = [&](uint32_t frame) {
        ++done;
        if (job) job->Progress(done, total);
        if (afterFrame) afterFrame(frame);
    };
    if (job) job->Progress(0, total);
    // Without a job there is no flag to watch, and the exporter gets null.
    const std::atomic<bool>* cancel = job ? &job->CancelFlag() : nullptr;
    return request.Format == FramesFormat::TiffStack ? ExportStackFile(request, cancel, tell)
                                                     : ExportFrameFiles(request, cancel, tell);
}

bool BackgroundExport::Start(const FramesExport& request, std::function<void()> changed) {
    job_.Stop();
    return job_.Start(
        [this, request](BackgroundJob& job) { return FramesOutcomeText(RunFramesExport(request, &job, AfterFrame)); },
        std::move(changed));
}

// The texts of the measurements: the region statistics for the clipboard,
// and the CSV files of a time trace and of a line profile. Every number is
// written the same way on every machine and in every locale: integers in
// decimal, doubles as the shortest text that reads back as the same double,
// with '.' as the decimal point: in plain decimals ("0.0005", "2047.5")
// from 1e-5 up to 1e15, with an exponent ("1e-07", "1e+15") outside, "nan",
// "inf" and "-inf" for the values that are no numbers. Lines end in "\n".
//
// The trace CSV, one line per frame, in frame order:
//   frame,time_s,pixels,mean,std,min,max,error
//   0,-0.001,256,2047.5,12.345678901234567,2001,2090,
//   1,0,,,,,,the JPEG-2000 data is damaged
// frame: the frame's number from 0; time_s: its time in seconds as the
// movie records it (relative to the trigger); pixels, mean, std, min, max:
// the region's statistics (RegionStats); error: empty for a frame read, else
// why it could not be read, in the words the viewer gives for that frame
// (its statistics are then empty). A text that holds a comma, a quote or a
// line end is quoted as CSV quotes it ("...", a quote doubled).
//
// The trace CSV of several movies on one time axis (the movies side by
// side, each with a time offset in seconds added to its recorded times):
//   axis_s,p1_frame,p1_time_s,p1_pixels,...,p1_error,p2_frame,...,p2_error
//   -0.002,0,-0.002,256,2047.5,12.3,2001,2090,,0,-0.001,64,99,1.5,97,101,
//   -0.001,1,-0.001,256,2050,11.9,2003,2093,,,,,,,,,
// For each movie K (1 to N) a block of the columns of the one-movie CSV,
// named pK_...; one line per distinct time on the common axis (recorded
// time plus offset), in increasing time (times that are no number last).
// axis_s is that time; a movie with a frame at it fills its block (time_s:
// the time the movie records, without its offset), the others leave theirs
// empty. Times on the axis are the same when their doubles are equal. A
// movie with two frames at one time gives two lines of that time, its
// frames in frame order; the other movies' frames at that time stand on
// the first of them.
//
// The profile CSV, one line per point from the line's start:
//   position,x,y,value
//   1.4142135623730951,11,21,407
// position: distance from the start in pixels; x, y: the pixel; value: its
// raw sample.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/LineProfile.h"
#include "analysis/RegionStats.h"
#include "movie/RegionReader.h"

// The shortest text that reads back as `value` (see above).
std::string NumberText(double value);

// `value` with exactly `decimals` (0 to 17) digits after the '.', for
// read-outs; "nan", "inf", "-inf" as above.
std::string FixedText(double value, int decimals);

// The statistics as two tab-separated lines for the clipboard:
//   pixels\tmean\tstd\tmin\tmax
//   256\t2047.5\t12.345678901234567\t2001\t2090
std::string RegionStatsText(const RegionStats& stats);

// One frame's statistics in a time trace.
struct TracePoint {
    uint32_t frame = 0;
    double time = 0;  // seconds, as recorded
    RegionStats stats;
};

// A frame of a time trace that could not be read.
struct TraceFailure {
    uint32_t frame = 0;
    double time = 0;                    // seconds, as recorded
    FrameFaultKind fault = FrameFaultKind::None;  // the kind of fault
    std::string reason;                           // why, in the viewer's words (FrameFault::Reason)
};

// "frame,time_s,pixels,mean,std,min,max,error\n"
const char* TraceCsvHeader();
// Appends the frame's line.
void AppendTraceCsvLine(std::string& out, const TracePoint& point);
void AppendTraceCsvLine(std::string& out, const TraceFailure& failure);
// The header and a line for each frame, read or not, in frame order (each
// list in frame order).
std::string TraceCsv(const std::vector<TracePoint>& points, const std::vector<TraceFailure>& failures = {});

// One movie's part of a trace of several movies on one time axis.
struct TraceSeries {
    std::vector<TracePoint> points;      // in frame order
    std::vector<TraceFailure> failures;  // in frame order
    double offsetSeconds = 0;            // added to the recorded times on the axis
};

// The CSV of several movies' traces on one time axis (see above); for one
// movie exactly TraceCsv of its points and failures (its offset unused).
std::string MergedTraceCsv(const std::vector<TraceSeries>& series);

// Why a region or a line that misses the frame altogether cannot be
// measured, as qmvtool and the Python module both say it: "the region
// -50,0,10,10 lies outside the frame of 640 x 480 pixels", "the line
// 700,0,800,0 lies outside the frame of 640 x 480 pixels". (A region or line
// partly outside is cut to the frame.)
std::string RegionOutsideText(const PixelRect& region, uint32_t frameWidth, uint32_t frameHeight);
std::string LineOutsideText(const PixelLine& line, uint32_t frameWidth, uint32_t frameHeight);

// "position,x,y,value\n"
const char* ProfileCsvHeader();
// The header and a line for each sample, in the order given.
std::string ProfileCsv(const std::vector<ProfileSample>& samples);

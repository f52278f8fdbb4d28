// The time trace window (Analysis > Time trace): the region's mean, with
// its smallest and largest value as a band, against the frames' times
// relative to the trigger, over the whole movie or the frames the user
// sets. The trace is read on worker threads in the background; the plot
// fills in as frames come, a progress bar and Cancel show and stop it, and
// the window stays usable. A vertical line marks the frame on screen and
// follows playback; a click or a drag on the plot shows the frame there;
// the wheel zooms the time axis (a double click shows it all again). Save
// as CSV and Copy give the trace's CSV text. Closing the window, or another
// movie, stops the trace; no thread outlives the window.
//
// With movies side by side it traces each pane's region in its movie (the
// sources the shell gives through TraceSourcesHook): one curve per pane on
// one time axis (recorded times plus the pane's offset), each in its own
// colour and named in a legend, traced one pane after the other under the
// one progress bar and Cancel. The frame fields apply to the first pane
// (the active one); the others trace their frames in its range of times
// (SourceRequests). The CSV then has a block of columns per pane
// (MergedTraceCsv). With one source everything is as for the one movie.
#pragma once

// The core's headers before the system's (see AnalysisCore_win.h).
#include "analysis/AnalysisCore_win.h"

#include "analysis/AnalysisCommands_win.h"
#include "base/ResourceIds.h"

#include <cstdint>
#include <string>
#include <vector>


inline constexpr const char* kTraceWindowClass = "QMVtrace";
inline constexpr const char* kTraceTitle = "Time trace";  // before a trace, and for another movie
// Posted by a running trace to the window when frames have come in or it
// ended; wParam tells which trace.
inline constexpr UINT kTraceChangedMessage = WM_APP + 3;

extern HWND TraceWindow;  // while it is open, else null

// What a trace started now traces, the active pane first. Set by the shell
// (one source per pane that has a region); while null, the window traces
// TheViewer's movie and the region drawn.
extern std::vector<TraceSource> (*TraceSourcesHook)();

// Starts the trace again for the region drawn now and the frames in the
// window's fields.
void StartTrace();

// Every frame shown: the marker follows.
void TraceFrameShown(int frame);
// Another movie (or none): a running trace stops and what it found goes.
void TraceMovieChanged();

// Writes the trace's CSV text to `path` (Save as CSV after its file
// chooser); false while the trace runs, without points, or when it could not
// be written.
bool SaveTraceCsv(const char* path);

// What the window holds: the points come in so far, whether the trace is
// running, the frames that could not be read (their count and themselves)
// and the time axis of the plot.
const std::vector<TracePoint>& TracePoints();
bool TraceRunning();
uint32_t TraceUnreadable();
const std::vector<TraceFailure>& TraceFailures();
const TraceAxis& TraceTimeAxis();
// The client rectangle of the plot area and the frame its marker shows.
RECT TracePlotArea();
int TraceMarkerFrame();

// The curves of the trace, one per source (one, the first's, while no
// trace of several was started): the points and the frames that could not
// be read of curve `curve` (empty for a curve that is not there), each
// curve's colour, the labels of the legend (none for a single curve) and
// the legend's client rectangle in the plot (empty while there is none).
size_t TraceCurveCount();
const std::vector<TracePoint>& TraceCurvePoints(size_t curve);
const std::vector<TraceFailure>& TraceCurveFailures(size_t curve);
COLORREF TraceCurveColour(size_t curve);
std::vector<std::string> TraceLegend();
RECT TraceLegendArea();

// The message loop's hook: dialog keys for the window (Tab, Esc closes).
bool TraceWindowMessage(MSG* message);

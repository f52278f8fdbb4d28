// The analysis core's headers in one, for the Win32 files of the analysis
// tools: the core names a type FrameRect, which is also the name of a Win32
// function, so its headers must all be read before windows.h. Each such
// file includes this first (its own header does).
#pragma once

#include "analysis/AnalysisText.h"
#include "analysis/ImageShapes.h"
#include "analysis/LineProfile.h"
#include "analysis/AreaReader.h"
#include "analysis/PlotAxes.h"
#include "analysis/RegionReadout.h"
#include "analysis/RegionStats.h"
#include "analysis/Trace.h"

#include "analysis/AnalysisText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace {

// to_chars writes numbers without regard to the locale.
std::string NonFinite(double value) {
    if (std::isnan(value)) return "nan";
    return value < 0 ? "-inf" : "inf";
}

void Append(std::string& out, uint64_t value) {
    char text[24];
    const auto r = std::to_chars(text, text + sizeof text, value);
    out.append(text, r.ptr);
}

void Append(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += NonFinite(value);
        return;
    }
    // Plain decimals for the magnitudes of times and sample values, an
    // exponent only far outside them.
    const double magnitude = std::fabs(value);
    const bool plain = magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e15);
    char text[64];
    const auto r = plain ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed)
                         : std::to_chars(text, text + sizeof text, value);
    out.append(text, r.ptr);
}

// Text as it is.
void Append(std::string& out, std::string_view text) {
    out += text;
}

// A CSV field: quoted when it holds a separator, a quote or a line end.
struct CsvField {
    const std::string& text;
};

void Append(std::string& out, const CsvField& field) {
    if (field.text.find_first_of(",\"\r\n") == std::string::npos) {
        out += field.text;
        return;
    }
    out += '"';
    for (char c : field.text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// Appends the values separated by `separator`.
template <typename First, typename... Rest>
void AppendFields(std::string& out, char separator, const First& first, const Rest&... rest) {
    Append(out, first);
    ((out += separator, Append(out, rest)), ...);
}

// Appends the values separated by `separator` and ends the line.
template <typename First, typename... Rest>
void AppendLine(std::string& out, char separator, const First& first, const Rest&... rest) {
    AppendFields(out, separator, first, rest...);
    out += '\n';
}

// A trace CSV line's fields without the line end.
void AppendTraceFields(std::string& out, const TracePoint& point) {
    const RegionStats& s = point.stats;
    AppendFields(out, ',', uint64_t{point.frame}, point.time, s.pixels, s.mean, s.std, uint64_t{s.min},
                 uint64_t{s.max}, std::string_view());
}

void AppendTraceFields(std::string& out, const TraceFailure& failure) {
    // No statistics: five empty fields.
    AppendFields(out, ',', uint64_t{failure.frame}, failure.time, std::string_view(",,,,"), CsvField{failure.reason});
}

// The columns of a trace CSV line, and the empty fields of a line of none.
constexpr const char* kTraceColumns[] = {"frame", "time_s", "pixels", "mean", "std", "min", "max", "error"};
constexpr std::string_view kNoTraceFields = ",,,,,,,";

// One entry of a series in a merged CSV: a frame read or not, at its time
// on the common axis.
struct AxisEntry {
    double axis = 0;
    const TracePoint* point = nullptr;  // this, or
    const TraceFailure* failure = nullptr;
};

// Before on the axis: the smaller time; times that are no number last.
bool AxisBefore(double a, double b) {
    if (std::isnan(b)) return !std::isnan(a);
    return a < b;
}

// A series' frames in frame order, then in order of their axis times (a
// stable sort: frames of equal times stay in frame order).
std::vector<AxisEntry> AxisEntries(const TraceSeries& series) {
    std::vector<AxisEntry> entries;
    entries.reserve(series.points.size() + series.failures.size());
    auto point = series.points.begin();
    auto failure = series.failures.begin();
    while (point != series.points.end() || failure != series.failures.end()) {
        if (failure == series.failures.end() || (point != series.points.end() && point->frame < failure->frame)) {
            entries.push_back({point->time + series.offsetSeconds, &*point, nullptr});
            ++point;
        } else {
            entries.push_back({failure->time + series.offsetSeconds, nullptr, &*failure});
            ++failure;
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const AxisEntry& a, const AxisEntry& b) { return AxisBefore(a.axis, b.axis); });
    return entries;
}

}  // namespace

std::string NumberText(double value) {
    std::string out;
    Append(out, value);
    return out;
}

std::string FixedText(double value, int decimals) {
    if (!std::isfinite(value)) return NonFinite(value);
    decimals = decimals < 0 ? 0 : decimals > 17 ? 17 : decimals;
    // A double's integer part has at most 309 digits.
    char text[330];
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, r.ptr);
}

std::string RegionStatsText(const RegionStats& stats) {
    std::string out = "pixels\tmean\tstd\tmin\tmax\n";
    AppendLine(out, '\t', stats.pixels, stats.mean, stats.std, uint64_t{stats.min}, uint64_t{stats.max});
    return out;
}

const char* TraceCsvHeader() {
    return "frame,time_s,pixels,mean,std,min,max,error\n";
}

void AppendTraceCsvLine(std::string& out, const TracePoint& point) {
    AppendTraceFields(out, point);
    out += '\n';
}

void AppendTraceCsvLine(std::string& out, const TraceFailure& failure) {
    AppendTraceFields(out, failure);
    out += '\n';
}

std::string TraceCsv(const std::vector<TracePoint>& points, const std::vector<TraceFailure>& failures) {
    std::string out = TraceCsvHeader();
    auto point = points.begin();
    auto failure = failures.begin();
    while (point != points.end() || failure != failures.end()) {
        if (failure == failures.end() || (point != points.end() && point->frame < failure->frame))
            AppendTraceCsvLine(out, *point++);
        else
            AppendTraceCsvLine(out, *failure++);
    }
    return out;
}

std::string MergedTraceCsv(const std::vector<TraceSeries>& series) {
    if (series.empty()) return TraceCsv({});
    if (series.size() == 1) return TraceCsv(series[0].points, series[0].failures);
    std::string out = "axis_s";
    for (size_t k = 1; k <= series.size(); ++k)
        for (const char* column : kTraceColumns) {
            out += ",p";
            Append(out, uint64_t{k});
            out += '_';
            out += column;
        }
    out += '\n';
    std::vector<std::vector<AxisEntry>> entries;
    entries.reserve(series.size());
    for (const TraceSeries& one : series) entries.push_back(AxisEntries(one));
    std::vector<size_t> next(series.size(), 0);
    while (true) {
        // The line's time: the earliest of the series' next entries.
        const AxisEntry* earliest = nullptr;
        for (size_t k = 0; k < entries.size(); ++k)
            if (next[k] < entries[k].size() && (!earliest || AxisBefore(entries[k][next[k]].axis, earliest->axis)))
                earliest = &entries[k][next[k]];
        if (!earliest) break;
        const double axis = earliest->axis;
        Append(out, axis);
        for (size_t k = 0; k < entries.size(); ++k) {
            out += ',';
            // A time that is no number equals none: such an entry has a line
            // of its own.
            const bool here = next[k] < entries[k].size() &&
                              (&entries[k][next[k]] == earliest || entries[k][next[k]].axis == axis);
            if (!here) {
                out += kNoTraceFields;
                continue;
            }
            const AxisEntry& entry = entries[k][next[k]++];
            if (entry.point)
                AppendTraceFields(out, *entry.point);
            else
                AppendTraceFields(out, *entry.failure);
        }
        out += '\n';
    }
    return out;
}

const char* ProfileCsvHeader() {
    return "position,x,y,value\n";
}

std::string ProfileCsv(const std::vector<ProfileSample>& samples) {
    std::string out = ProfileCsvHeader();
    for (const ProfileSample& s : samples)
        AppendLine(out, ',', s.position, uint64_t{s.x}, uint64_t{s.y}, uint64_t{s.value});
    return out;
}

namespace {

std::string OutsideText(const char* what, int64_t a, int64_t b, int64_t c, int64_t d, uint32_t width,
                        uint32_t height) {
    return std::string("the ") + what + ' ' + std::to_string(a) + ',' + std::to_string(b) + ',' + std::to_string(c) +
           ',' + std::to_string(d) + " lies outside the frame of " + std::to_string(width) + " x " +
           std::to_string(height) + " pixels";
}

}  // namespace

std::string RegionOutsideText(const PixelRect& region, uint32_t frameWidth, uint32_t frameHeight) {
    return OutsideText("region", region.x, region.y, region.width, region.height, frameWidth, frameHeight);
}

std::string LineOutsideText(const PixelLine& line, uint32_t frameWidth, uint32_t frameHeight) {
    return OutsideText("line", line.x0, line.y0, line.x1, line.y1, frameWidth, frameHeight);
}

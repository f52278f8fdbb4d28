#include "analysis/AnalysisText.h"

#include <charconv>
#include <cmath>

namespace {

// to_chars writes numbers without regard to the locale.
std::string NonFinite(double value) {
    if (std::isnan(value)) return "nan";
    return value < 0 ? "-inf" : "inf";
}

void AppendUnsigned(std::string& out, uint64_t value) {
    char text[24];
    const auto r = std::to_chars(text, text + sizeof text, value);
    out.append(text, r.ptr);
}

void AppendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += NonFinite(value);
        return;
    }
    char text[40];
    const auto r = std::to_chars(text, text + sizeof text, value);
    out.append(text, r.ptr);
}

}  // namespace

std::string NumberText(double value) {
    std::string out;
    AppendNumber(out, value);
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
    AppendUnsigned(out, stats.pixels);
    out += '\t';
    AppendNumber(out, stats.mean);
    out += '\t';
    AppendNumber(out, stats.std);
    out += '\t';
    AppendUnsigned(out, stats.min);
    out += '\t';
    AppendUnsigned(out, stats.max);
    out += '\n';
    return out;
}

const char* TraceCsvHeader() {
    return "frame,time_s,pixels,mean,std,min,max\n";
}

void AppendTraceCsvLine(std::string& out, const TracePoint& point) {
    AppendUnsigned(out, point.frame);
    out += ',';
    AppendNumber(out, point.time);
    out += ',';
    AppendUnsigned(out, point.stats.pixels);
    out += ',';
    AppendNumber(out, point.stats.mean);
    out += ',';
    AppendNumber(out, point.stats.std);
    out += ',';
    AppendUnsigned(out, point.stats.min);
    out += ',';
    AppendUnsigned(out, point.stats.max);
    out += '\n';
}

std::string TraceCsv(const std::vector<TracePoint>& points) {
    std::string out = TraceCsvHeader();
    for (const TracePoint& p : points) AppendTraceCsvLine(out, p);
    return out;
}

const char* ProfileCsvHeader() {
    return "position,x,y,value\n";
}

std::string ProfileCsv(const std::vector<ProfileSample>& samples) {
    std::string out = ProfileCsvHeader();
    for (const ProfileSample& s : samples) {
        AppendNumber(out, s.position);
        out += ',';
        AppendUnsigned(out, s.x);
        out += ',';
        AppendUnsigned(out, s.y);
        out += ',';
        AppendUnsigned(out, s.value);
        out += '\n';
    }
    return out;
}

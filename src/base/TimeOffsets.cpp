/*
 * Keeps a short list of per-movie offsets in memory and merges it into the stored text on saving.
 * Set both applies a change and records it; Save reloads the stored list, replays the recorded
 * changes on it and writes the result, so that offsets another viewer saved meanwhile are taken
 * in. Load and Set share the same checks on paths and offsets, and Apply keeps each path unique
 * and the newest in front.
 */
#include "base/TimeOffsets.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

TimeOffsetList TimeOffsets;

namespace {

constexpr const char* kValueName = "TimeOffsets";

// The longest value this list writes: kMostTimeOffsets lines of an offset
// (at most 24 characters), a tab, a path of 255 bytes and a line feed, and
// the closing NUL.
constexpr int kMostStoredBytes = kMostTimeOffsets * (24 + 1 + (kTextBytes - 1) + 1) + 1;

// Folds ASCII only; the bytes of longer UTF-8 characters pass unchanged and must match exactly.
char Folded(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    return c == '/' ? '\\' : c;
}

bool SamePath(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Folded(x) == Folded(y); });
}

// A path that can be kept: the stored text's tabs and line feeds cannot
// occur in it.
bool KeepablePath(std::string_view path) {
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would otherwise look
    // negative and be refused.
    return !path.empty() && path.size() < static_cast<size_t>(kTextBytes) &&
           std::none_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

bool KeepableOffset(double microseconds) {
    return std::isfinite(microseconds) && std::fabs(microseconds) <= kMostKeptOffsetMicroseconds;
}

// The offset of a stored line; false when the text is not one whole
// number that may be kept.
bool ReadStoredOffset(std::string_view text, double& microseconds) {
    const char* first = text.data();
    const char* last = first + text.size();
    double value = 0;
    const auto r = std::from_chars(first, last, value, std::chars_format::general);
    // Demanding r.ptr == last refuses trailing text such as "5x"; from_chars also reads "nan",
    // which KeepableOffset then refuses.
    if (first == last || r.ec != std::errc() || r.ptr != last || !KeepableOffset(value) || value == 0) return false;
    microseconds = value;
    return true;
}

}  // namespace

std::string OffsetText(double microseconds) {
    if (microseconds == 0) return "0";
    char text[64];
    // Just above 1e-5 the longest plain text is a sign, "0.", four zeros and 17 digits, the 24
    // characters kMostStoredBytes allows for.
    const bool plain = std::fabs(microseconds) >= 1e-5;
    const auto r = plain ? std::to_chars(text, text + sizeof text, microseconds, std::chars_format::fixed)
                         : std::to_chars(text, text + sizeof text, microseconds);
    return std::string(text, r.ptr);
}

double TimeOffsetList::Get(std::string_view path) const {
    const auto it =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return SamePath(e.path, path); });
    return it == entries_.end() ? 0 : it->microseconds;
}

void TimeOffsetList::Apply(const Entry& change) {
    // Erasing first moves a path that is set again to the front. change must not refer into
    // entries_, whose elements shift here.
    std::erase_if(entries_, [&](const Entry& e) { return SamePath(e.path, change.path); });
    if (change.microseconds == 0) return;
    entries_.insert(entries_.begin(), change);
    if (entries_.size() > static_cast<size_t>(kMostTimeOffsets)) entries_.resize(kMostTimeOffsets);
}

bool TimeOffsetList::Set(std::string_view path, double microseconds) {
    if (!KeepablePath(path) || !KeepableOffset(microseconds)) return false;
    // A forgotten path is recorded too, as 0, so that Save can remove it from the stored list; -0
    // becomes 0.
    changes_.push_back({std::string(path), microseconds == 0 ? 0.0 : microseconds});
    Apply(changes_.back());
    return true;
}

void TimeOffsetList::Load(SettingsStore& store) {
    entries_.clear();
    changes_.clear();
    if (!store.OpenRead()) return;
    std::vector<char> buffer(kMostStoredBytes);
    const int size = store.Query(kValueName, buffer.data(), kMostStoredBytes);
    store.Close();
    if (size <= 0) return;
    const std::string_view text(buffer.data(), strnlen(buffer.data(), static_cast<size_t>(size)));
    size_t start = 0;
    while (start < text.size() && entries_.size() < static_cast<size_t>(kMostTimeOffsets)) {
        // A last line without a line feed is still read, since npos is cut to the text's size.
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) continue;
        const std::string_view path = line.substr(tab + 1);
        double microseconds = 0;
        if (!ReadStoredOffset(line.substr(0, tab), microseconds) || !KeepablePath(path)) continue;
        // Lines run newest first, so the first one of a path wins.
        if (std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return SamePath(e.path, path); }))
            continue;
        entries_.push_back({std::string(path), microseconds});
    }
}

void TimeOffsetList::Save(SettingsStore& store) {
    TimeOffsetList merged;
    merged.Load(store);
    for (const Entry& change : changes_) merged.Apply(change);
    entries_ = std::move(merged.entries_);
    changes_.clear();
    std::string text;
    for (const Entry& e : entries_) text.append(OffsetText(e.microseconds)).append("\t").append(e.path).append("\n");
    if (!store.OpenWrite()) return;
    // Written even when the list is empty, as a lone NUL, so that forgetting the last offset
    // lasts.
    store.Set(kValueName, SettingsStore::Type::String, text.c_str(), static_cast<int>(text.size() + 1));
    store.Close();
}

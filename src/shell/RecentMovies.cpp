#include "shell/RecentMovies.h"

#include "base/Utf8Text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

RecentMovies RecentList;

namespace {

// One character of a path: its bytes [begin, end) and its code point; a
// byte that starts no valid UTF-8 sequence is a character of its own.
struct Char {
    size_t begin, end;
    uint32_t code;
    bool utf8;
};

std::vector<Char> Characters(std::string_view s) {
    std::vector<Char> chars;
    size_t i = 0;
    while (i < s.size()) {
        const auto at = [&](size_t k) { return static_cast<unsigned char>(i + k < s.size() ? s[i + k] : 0); };
        const unsigned char c = at(0);
        size_t length = 0;
        uint32_t code = c;
        if (c < 0x80) {
            length = 1;
        } else if (c >= 0xC2 && c <= 0xDF && IsUtf8Continuation(at(1))) {
            length = 2;
            code = (c & 0x1Fu) << 6 | (at(1) & 0x3Fu);
        } else if (c >= 0xE0 && c <= 0xEF && IsUtf8Continuation(at(1)) && IsUtf8Continuation(at(2)) &&
                   !(c == 0xE0 && at(1) < 0xA0) && !(c == 0xED && at(1) > 0x9F)) {
            length = 3;
            code = (c & 0x0Fu) << 12 | (at(1) & 0x3Fu) << 6 | (at(2) & 0x3Fu);
        } else if (c >= 0xF0 && c <= 0xF4 && IsUtf8Continuation(at(1)) && IsUtf8Continuation(at(2)) &&
                   IsUtf8Continuation(at(3)) && !(c == 0xF0 && at(1) < 0x90) && !(c == 0xF4 && at(1) > 0x8F)) {
            length = 4;
            code = (c & 0x07u) << 18 | (at(1) & 0x3Fu) << 12 | (at(2) & 0x3Fu) << 6 | (at(3) & 0x3Fu);
        }
        const bool utf8 = length != 0;
        if (!utf8) length = 1;
        chars.push_back({i, i + length, code, utf8});
        i += length;
    }
    return chars;
}

// The upper case of a code point, as file names compare on Windows, for
// the scripts most paths are written in.
uint32_t Upper(uint32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c == 0xFF) return 0x178;
    if (c == 0x131) return 'I';
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c & ~1u;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1u) ? c : c - 1;
    if (c == 0x3C2) return 0x3A3;  // final sigma
    if (c >= 0x3B1 && c <= 0x3C9) return c - 32;
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}

// What a character compares as. A byte outside UTF-8 is taken as a Latin-1
// letter (the code pages of Western Europe agree with it on letters) but
// never equals a UTF-8 character.
uint32_t Folded(const Char& c) {
    if (c.code == '/') return '\\';
    return c.utf8 ? Upper(c.code) : 0x110000 + Upper(c.code);
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Bytes of the root of a Windows path: "C:\", "\\server\share\", "C:", "\"
// or nothing.
size_t RootLength(std::string_view p) {
    if (p.size() >= 2 && IsSeparator(p[0]) && IsSeparator(p[1])) {
        size_t separators = 0;
        for (size_t i = 2; i < p.size(); ++i) {
            if (IsSeparator(p[i]) && ++separators == 2) return i + 1;
        }
        return 0;
    }
    if (p.size() >= 2 && p[1] == ':') return p.size() >= 3 && IsSeparator(p[2]) ? 3 : 2;
    if (!p.empty() && IsSeparator(p[0])) return 1;
    return 0;
}

size_t CharCount(std::string_view s) {
    return Characters(s).size();
}

// A file name too long for `maxChars`: its first and last characters around
// "...".
std::string ElideMiddle(std::string_view name, int maxChars) {
    const std::vector<Char> chars = Characters(name);
    const size_t keep = maxChars > 3 ? static_cast<size_t>(maxChars - 3) : 0;
    const size_t head = (keep + 1) / 2, tail = keep / 2;
    std::string out(name.substr(0, head ? chars[head - 1].end : 0));
    out += "...";
    if (tail) out += name.substr(chars[chars.size() - tail].begin);
    return out;
}

}  // namespace

bool SameWindowsPath(std::string_view a, std::string_view b) {
    const std::vector<Char> ca = Characters(a), cb = Characters(b);
    if (ca.size() != cb.size()) return false;
    for (size_t i = 0; i < ca.size(); ++i) {
        if (Folded(ca[i]) != Folded(cb[i])) return false;
    }
    return true;
}

std::string ShortenPath(std::string_view path, int maxChars) {
    const size_t limit = maxChars > 0 ? static_cast<size_t>(maxChars) : 0;
    if (CharCount(path) <= limit) return std::string(path);
    const size_t root = RootLength(path);
    const std::string_view rest = path.substr(root);
    // The folders and the file name after the root.
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= rest.size(); ++i) {
        if (i == rest.size() || IsSeparator(rest[i])) {
            parts.push_back(rest.substr(start, i - start));
            start = i + 1;
        }
    }
    const std::string_view name = parts.back();
    const size_t fixed = CharCount(path.substr(0, root)) + 4;  // root and "...\"
    size_t tailChars = CharCount(name);
    if (parts.size() < 2 || fixed + tailChars > limit) {
        if (tailChars <= limit) return std::string(name);
        return ElideMiddle(name, maxChars);
    }
    // As many of the last folders as fit; at least one folder is left out.
    size_t first = parts.size() - 1;
    while (first > 1 && fixed + tailChars + 1 + CharCount(parts[first - 1]) <= limit) {
        --first;
        tailChars += 1 + CharCount(parts[first]);
    }
    std::string out(path.substr(0, root));
    out += "...";
    for (size_t i = first; i < parts.size(); ++i) out.append("\\").append(parts[i]);
    return out;
}

std::string RecentMenuLabel(int index, std::string_view path) {
    std::string label = "&";
    label.append(std::to_string(index + 1)).append(" ");
    for (char c : ShortenPath(path, kRecentLabelChars)) {
        if (c == '&') label += '&';
        label += c;
    }
    return label;
}

void RecentMovies::Apply(const Change& change) {
    std::erase_if(paths_, [&](const std::string& p) { return SameWindowsPath(p, change.path); });
    if (change.added) {
        paths_.insert(paths_.begin(), change.path);
        if (paths_.size() > static_cast<size_t>(kRecentMax)) paths_.resize(kRecentMax);
    }
}

void RecentMovies::Add(std::string_view path) {
    if (path.empty() || path.size() >= static_cast<size_t>(kTextBytes)) return;
    changes_.push_back({true, std::string(path)});
    Apply(changes_.back());
}

bool RecentMovies::Remove(std::string_view path) {
    const bool listed =
        std::any_of(paths_.begin(), paths_.end(), [&](const std::string& p) { return SameWindowsPath(p, path); });
    if (listed) {
        changes_.push_back({false, std::string(path)});
        Apply(changes_.back());
    }
    return listed;
}

namespace {

std::string ValueName(int index) {
    std::string name = "Recent";
    return name.append(std::to_string(index + 1));
}

}  // namespace

void RecentMovies::Load(SettingsStore& store) {
    paths_.clear();
    changes_.clear();
    if (!store.OpenRead()) return;
    for (int i = 0; i < kRecentMax; ++i) {
        char text[kTextBytes];
        const int size = store.Query(ValueName(i).c_str(), text, sizeof text);
        if (size <= 0) continue;
        const size_t length = strnlen(text, static_cast<size_t>(size));
        // A value that fills the buffer without its NUL was cut: not a path.
        if (length == 0 || length >= static_cast<size_t>(kTextBytes)) continue;
        const std::string path(text, length);
        if (std::none_of(paths_.begin(), paths_.end(), [&](const std::string& p) { return SameWindowsPath(p, path); }))
            paths_.push_back(path);
    }
    store.Close();
}

void RecentMovies::Save(SettingsStore& store) {
    RecentMovies merged;
    merged.Load(store);
    for (const Change& change : changes_) merged.Apply(change);
    paths_ = std::move(merged.paths_);
    changes_.clear();
    if (!store.OpenWrite()) return;
    for (int i = 0; i < kRecentMax; ++i) {
        const std::string text = static_cast<size_t>(i) < paths_.size() ? paths_[static_cast<size_t>(i)] : "";
        store.Set(ValueName(i).c_str(), SettingsStore::Type::String, text.c_str(), static_cast<int>(text.size() + 1));
    }
    store.Close();
}

#include "shell/CommandLine.h"

#include <algorithm>
#include <cstring>

#include "base/Utf8Text.h"

namespace {

bool IsSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

}  // namespace

namespace {

// Where the path that starts at `text` (after white space) ends: at the end
// of the text, at white space outside quotes or at a control character.
// The end of the whole command line is -1.
const char* PastPath(const char* text) {
    while (*text != '\0' && IsSpace(static_cast<unsigned char>(*text))) ++text;
    bool quoted = false;
    for (; *text != '\0'; ++text) {
        const unsigned char c = static_cast<unsigned char>(*text);
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if ((IsSpace(c) && !quoted)) return text;
        if (IsControl(c) && c != ' ' && c != '\t') return nullptr;
    }
    return nullptr;
}

}  // namespace

std::vector<std::string> ParseCommandLineBeside(const char* text, size_t most) {
    std::vector<std::string> paths;
    const char* at = PastPath(text);
    while (at && paths.size() < most) {
        char name[kTextBytes];
        ParseCommandLineFile(at, name);
        if (name[0] == '\0') break;
        paths.emplace_back(name);
        at = PastPath(at);
    }
    return paths;
}

void ParseCommandLineFile(const char* text, char (&name)[kTextBytes]) {
    // What the scan keeps (at most the 256 characters it examines), then cut
    // to the 255 bytes a path may hold without splitting a character.
    char scanned[kTextBytes + 2];
    int length = 0;
    bool quoted = false;
    int i = 0;
    while (i < kTextBytes && text[i] != '\0' && IsSpace(static_cast<unsigned char>(text[i]))) ++i;
    for (; i < kTextBytes; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (c == '\0' || (IsSpace(c) && !quoted) || (IsControl(c) && c != ' ' && c != '\t')) break;
        scanned[length++] = static_cast<char>(c);
    }
    // The byte after the examined ones stays behind the kept bytes, so that a
    // character the scan limit splits is cut off with the rest.
    scanned[length] = i == kTextBytes ? text[i] : '\0';
    scanned[length + 1] = '\0';
    const size_t kept = Utf8PrefixLength(scanned, static_cast<size_t>(std::min(length, kTextBytes - 1)));
    std::memcpy(name, scanned, kept);
    name[kept] = '\0';
}

#include "shell/CommandLine.h"

#include <cstring>

#include "shell/Utf8Text.h"

namespace {

bool IsSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}
bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

}  // namespace

void ParseCommandLineFile(const char* text, char (&name)[kTextBytes]) {
    // What the scan keeps (at most the 256 characters it examines), then cut
    // to the 255 bytes a path may hold without splitting a character.
    char scanned[kTextBytes + 1];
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
    // When the examined characters end inside a character of the path, that
    // character is not part of it.
    if (i == kTextBytes && IsContinuation(static_cast<unsigned char>(text[i]))) {
        int back = 0;
        while (length > 0 && back < 3 && IsContinuation(static_cast<unsigned char>(scanned[length - 1]))) {
            --length;
            ++back;
        }
        if (length > 0) --length;
    }
    scanned[length] = '\0';
    const size_t kept = Utf8PrefixLength(scanned, kTextBytes - 1);
    std::memcpy(name, scanned, kept);
    name[kept] = '\0';
}
